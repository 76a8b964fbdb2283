// The cloud database's address, as the user writes it in VIMO_CLOUD_DATABASE (a desktop entry, an
// env file, a web page): the input is the whole text. Whatever it is, a password libpq reads from an
// address it is given never shows where the address is shown, and none shows in the reason an
// address is refused.
#include "fuzz/fuzz_check.h"
#include "platform/cloud/postgres_location.h"

#include <QRegularExpression>
#include <QString>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace {

using namespace vimo;
using fuzz::check;

// The passwords libpq reads from the text, every other value it reads, and each keyword as it
// may be written before its value.
struct Read {
    QStringList secrets;
    QStringList others;
    QStringList keywords;

    // Text that shows as something else than the password: a setting whose value holds it (a
    // role named as its password), or a keyword it is part of ("password=" read from an escaped
    // "p\\assword=").
    bool showsOtherwise(const QString& secret) const
    {
        return std::any_of(others.cbegin(), others.cend(), [&](const QString& value) { return value.contains(secret); })
            || std::any_of(keywords.cbegin(), keywords.cend(),
                [&](const QString& keyword) { return keyword.contains(secret, Qt::CaseInsensitive); });
    }
};

Read readByLibpq(const QByteArray& text)
{
    Read read;
    char* error = nullptr;
    const std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(
        PQconninfoParse(text.constData(), &error), PQconninfoFree);
    PQfreemem(error);
    for (const PQconninfoOption* option = options.get(); option && option->keyword; ++option) {
        const QByteArray keyword(option->keyword);
        read.keywords.append(QString::fromLatin1(keyword + '='));
        if (!option->val || !*option->val)
            continue;
        (keyword == "password" || keyword == "sslpassword" ? read.secrets : read.others)
            .append(QString::fromUtf8(option->val));
    }
    return read;
}

const QRegularExpression& quotedPiece()
{
    static const QRegularExpression piece(QStringLiteral("\"[^\"]*\""));
    return piece;
}

QString quotedPieces(const QString& message)
{
    QString pieces;
    for (const QRegularExpressionMatch& match : quotedPiece().globalMatch(message))
        pieces += match.captured() + u'\n';
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    static const bool silenced = [] {
        fuzz::silenceLogs();
        return true;
    }();
    (void)silenced;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    if (text.contains(QChar(u'\0')))
        return 0; // no environment variable holds one
    const pq::Location location(text);
    const QString masked = location.masked();
    check(masked == pq::maskedLocation(text));

    const Read read = readByLibpq(location.forLibpq());
    for (const QString& secret : read.secrets) {
        // A password that shows as something else is shown as that; one written more than once
        // or in another spelling may show elsewhere in the text.
        if (secret.size() < 3 || secret.contains(u'*') || read.showsOtherwise(secret) || text.count(secret) != 1)
            continue;
        if (const auto& problem = location.problem()) {
            // Refused, so libpq never reads it: where it would read a password otherwise than
            // written ("host:5432?password=a@b"), the written one is masked instead. The reason
            // repeats the text only inside quotes; its own words may hold a password made of
            // letters alone ("pas" of "password").
            check(!quotedPieces(*problem).contains(secret));
            check(!QString(*problem).remove(quotedPiece()).contains(secret)
                || std::all_of(secret.cbegin(), secret.cend(), [](QChar c) { return c.isLetter() || c == u' '; }));
            continue;
        }
        check(!masked.contains(secret));
        check(!location.withoutSecrets(text).contains(secret));
    }
    return 0;
}
