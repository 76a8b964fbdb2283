#pragma once

#include <QString>

namespace vimo::paths {

// $XDG_CONFIG_HOME/<domainId>: the folder of one preferences domain.
QString configDirectory(const QString& domainId);

// $XDG_DATA_HOME/VimoLink: the application's own data (cloud database, key file).
QString dataDirectory();

// The folder shared with the widget (the App Group domain's folder).
QString appGroupDirectory();

} // namespace vimo::paths
