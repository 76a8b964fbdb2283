#include "model/cloud_error_text.h"

#include "platform/cloud/cloud_database.h"
#include "platform/text/localized.h"

namespace vimo {

QString cloudErrorText(const Error& error)
{
    const auto* cloud = dynamic_cast<const CloudError*>(&error);
    switch (cloud ? cloud->failure() : CloudFailure::unspecified) {
    case CloudFailure::failed: return localized(u"The cloud database failed");
    case CloudFailure::readOnly: return localized(u"The cloud database is read-only");
    case CloudFailure::damaged: return localized(u"The cloud database is damaged");
    case CloudFailure::busy: return localized(u"The cloud database is busy");
    case CloudFailure::notFound: return localized(u"The cloud database cannot be found");
    case CloudFailure::unreachable: return localized(u"The cloud server cannot be reached");
    case CloudFailure::refused: return localized(u"The cloud server refused this change");
    case CloudFailure::unspecified: break;
    }
    return error.description();
}

} // namespace vimo
