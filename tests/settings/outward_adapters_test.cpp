#include "platform/pasteboard/pasteboard.h"
#include "platform/web/web_pages.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace vimo {
namespace {

class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public Q_SLOTS:
    void catchUrl(const QUrl& url) { urls.append(url); }
};

TEST(OutwardAdapters, PasteboardReplacesTheClipboardText)
{
    QGuiApplication::clipboard()->setText(QStringLiteral("old"));
    ClipboardPasteboard pasteboard;
    pasteboard.setText(QStringLiteral("line 1\nline 2 <b>x</b>"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "line 1\nline 2 <b>x</b>");
}

TEST(OutwardAdapters, WebPagesHandTheAddressToTheDesktop)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "catchUrl");
    DesktopWebPages pages;
    pages.open(QUrl(QStringLiteral("https://vimolink.example/en/support.html")));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.urls, QList<QUrl>{QUrl(QStringLiteral("https://vimolink.example/en/support.html"))});
}

} // namespace
} // namespace vimo

#include "outward_adapters_test.moc"
