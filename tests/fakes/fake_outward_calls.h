#pragma once

#include "platform/pasteboard/pasteboard.h"
#include "platform/web/web_pages.h"

#include <QStringList>

namespace vimo::test {

// The pasteboard and the browser writing into one log, so a test sees the order of the calls:
// "paste:<text>" and "open:<url>".
struct OutwardCalls {
    QStringList log;
};

class FakePasteboard final : public Pasteboard {
public:
    explicit FakePasteboard(OutwardCalls& calls) : m_calls(calls) { }
    void setText(const QString& text) override { m_calls.log.append(QStringLiteral("paste:") + text); }

private:
    OutwardCalls& m_calls;
};

class FakeWebPages final : public WebPages {
public:
    explicit FakeWebPages(OutwardCalls& calls) : m_calls(calls) { }
    void open(const QUrl& url) override { m_calls.log.append(QStringLiteral("open:") + url.toString()); }

private:
    OutwardCalls& m_calls;
};

} // namespace vimo::test
