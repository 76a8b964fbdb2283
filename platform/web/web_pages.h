#pragma once

#include <QUrl>

namespace vimo {

// Shows a web page in the user's browser. Whether it opened is not reported.
class WebPages {
public:
    virtual ~WebPages() = default;
    virtual void open(const QUrl& url) = 0;
};

class DesktopWebPages final : public WebPages {
public:
    void open(const QUrl& url) override;
};

} // namespace vimo
