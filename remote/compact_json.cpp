#include "remote/compact_json.h"

#include "platform/core/error.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string_view>

namespace vimo {
namespace {

// Whole numbers that fit 64 bits keep all their digits: a reader, QJsonDocument too, takes them
// for integers and writes them back so ("2e+16" would come back as 20000000000000000).
constexpr double kWholeNumberLimit = 9'223'372'036'854'775'808.0;

char hexDigit(uint value)
{
    return "0123456789abcdef"[value & 0xf];
}

// Collects the written bytes in a small array and hands them to the output in pieces: one call
// per byte would cost more than the escaping.
class ChunkedOutput {
public:
    explicit ChunkedOutput(QByteArray& out) : m_out(out) { }
    ~ChunkedOutput() { flush(); }
    ChunkedOutput(const ChunkedOutput&) = delete;
    ChunkedOutput& operator=(const ChunkedOutput&) = delete;

    void put(char c)
    {
        if (m_size == sizeof m_chunk)
            flush();
        m_chunk[m_size++] = c;
    }
    void put(std::string_view text)
    {
        for (const char c : text)
            put(c);
    }
    void putEscape(char16_t unit)
    {
        put("\\u");
        for (const int shift : {12, 8, 4, 0})
            put(hexDigit(unit >> shift));
    }
    void putUtf8(char32_t c)
    {
        if (c < 0x800) {
            put(char(0xc0 | (c >> 6)));
        } else if (c < 0x10000) {
            put(char(0xe0 | (c >> 12)));
            put(char(0x80 | ((c >> 6) & 0x3f)));
        } else {
            put(char(0xf0 | (c >> 18)));
            put(char(0x80 | ((c >> 12) & 0x3f)));
            put(char(0x80 | ((c >> 6) & 0x3f)));
        }
        put(char(0x80 | (c & 0x3f)));
    }

private:
    void flush()
    {
        m_out.append(m_chunk, m_size);
        m_size = 0;
    }

    QByteArray& m_out;
    char m_chunk[128];
    qsizetype m_size = 0;
};

} // namespace

void appendJsonString(QByteArray& out, QStringView text)
{
    out.reserve(out.size() + text.size() + 2);
    ChunkedOutput chunks(out);
    chunks.put('"');
    const char16_t* unit = text.utf16();
    const char16_t* const end = unit + text.size();
    while (unit != end) {
        const char16_t u = *unit++;
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            chunks.put(char(u));
            continue;
        }
        switch (u) {
        case '"': chunks.put("\\\""); continue;
        case '\\': chunks.put("\\\\"); continue;
        case '\b': chunks.put("\\b"); continue;
        case '\f': chunks.put("\\f"); continue;
        case '\n': chunks.put("\\n"); continue;
        case '\r': chunks.put("\\r"); continue;
        case '\t': chunks.put("\\t"); continue;
        default: break;
        }
        if (u < 0x20) {
            chunks.putEscape(u);
        } else if (QChar::isHighSurrogate(u) && unit != end && QChar::isLowSurrogate(*unit)) {
            chunks.putUtf8(QChar::surrogateToUcs4(u, *unit++));
        } else if (QChar::isSurrogate(u)) {
            // Half a pair has no UTF-8 form.
            chunks.putEscape(u);
        } else {
            chunks.putUtf8(u);
        }
    }
    chunks.put('"');
}

CompactJsonObject::CompactJsonObject()
{
    // Room for the largest record of the protocol without growing.
    m_members.reserve(12);
    m_values.reserve(256);
}

void CompactJsonObject::addBool(const QString& name, bool value)
{
    add(name, value ? "true" : "false");
}

void CompactJsonObject::addInteger(const QString& name, qint64 value)
{
    add(name, QByteArray::number(value));
}

void CompactJsonObject::addNumber(const QString& name, double value)
{
    if (!std::isfinite(value))
        throw Error(QStringLiteral("The value of \"%1\" is not a finite number.").arg(name));
    if (value >= -kWholeNumberLimit && value < kWholeNumberLimit && std::trunc(value) == value)
        addInteger(name, qint64(value));
    else
        add(name, QByteArray::number(value, 'g', QLocale::FloatingPointShortest));
}

void CompactJsonObject::addString(const QString& name, QStringView value)
{
    begin(name);
    appendJsonString(m_values, value);
    end();
}

void CompactJsonObject::addAsciiString(const QString& name, QByteArrayView value)
{
    begin(name);
    m_values.append('"');
    m_values.append(value);
    m_values.append('"');
    end();
}

void CompactJsonObject::add(const QString& name, QByteArrayView written)
{
    begin(name);
    m_values.append(written);
    end();
}

void CompactJsonObject::begin(const QString& name)
{
    m_members.push_back({name, m_values.size(), m_values.size()});
}

void CompactJsonObject::end()
{
    m_members.back().end = m_values.size();
}

QByteArray CompactJsonObject::json() const
{
    std::vector<const Member*> ordered(m_members.size());
    std::transform(m_members.begin(), m_members.end(), ordered.begin(), [](const Member& member) { return &member; });
    // QJsonObject orders its members by the UTF-16 code units of their names.
    std::sort(ordered.begin(), ordered.end(), [](const Member* a, const Member* b) {
        return std::u16string_view(QStringView(a->name).utf16(), size_t(a->name.size()))
            < std::u16string_view(QStringView(b->name).utf16(), size_t(b->name.size()));
    });
    QByteArray json;
    json.reserve(m_values.size() + 2
        + std::accumulate(m_members.begin(), m_members.end(), qsizetype(0),
            [](qsizetype sum, const Member& member) { return sum + member.name.size() + 4; }));
    json.append('{');
    for (const Member* member : ordered) {
        if (member != ordered.front())
            json.append(',');
        appendJsonString(json, member->name);
        json.append(':');
        json.append(QByteArrayView(m_values).sliced(member->begin, member->end - member->begin));
    }
    json.append('}');
    return json;
}

} // namespace vimo
