#pragma once

#include "model/device_snapshot.h"

#include <QStringList>

namespace vimo {

class Error;
class UserDefaults;
class UserDefaultsDomains;
class WidgetCenter;

// The store shared with the widget: the application writes the device list and mirrors its look
// settings into the App Group domain; the widget reads the list back. The App Group domain is
// opened anew for every call; make an instance per use.
class WidgetCacheService {
public:
    static constexpr char kStorageKey[] = "vimo_link_widget_devices";
    static const QStringList& lookKeys();

    // The application's writer: it asks the widget host to reload after a change.
    WidgetCacheService(UserDefaultsDomains& domains, WidgetCenter& widgets);
    // The widget's reader: it never writes and never reloads.
    explicit WidgetCacheService(UserDefaultsDomains& domains);

    QString storageKey() const { return QString::fromLatin1(kStorageKey); }

    // Writes the list and reloads every widget timeline, also when the list is unchanged.
    void save(const DeviceList& devices);
    // The same with the list already encoded (encodeDeviceList). False when nothing was written.
    bool saveEncoded(const QByteArray& encoded);
    // What save() prints when the list cannot be encoded.
    static void logSaveFailure(const Error& error);
    // Copies the three look texts from the standard domain; reloads once when one changed.
    void syncLook();
    // The cached list in stored order; empty when missing, unreadable or unavailable.
    DeviceList load() const;
    // The App Group's text under one look key, read afresh; none when the store cannot be opened
    // or holds no text there. Silent.
    std::optional<QString> lookText(const QString& key) const;

private:
    // The App Group domain, or nothing after printing why.
    UserDefaults* openForSaving();
    bool store(UserDefaults& shared, const QByteArray& encoded);

    UserDefaultsDomains& m_domains;
    WidgetCenter* m_widgets = nullptr;
};

} // namespace vimo
