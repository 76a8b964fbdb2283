#include "platform/qr/qr_image.h"

#include <qrencode.h>

#include <memory>

namespace vimo {
namespace {

constexpr int kPixelsPerModule = 8;
constexpr int kQuietModules = 4;

struct QRcodeDeleter {
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

std::optional<QImage> makeQRImage(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // 8-bit data keeps the bytes exactly; the string encoder would upper-case them for its
    // alphanumeric mode.
    const std::unique_ptr<QRcode, QRcodeDeleter> code(QRcode_encodeData(
        int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()), 0, QR_ECLEVEL_M));
    if (!code || code->width <= 0)
        return std::nullopt;

    const int modules = code->width + 2 * kQuietModules;
    QImage image(modules * kPixelsPerModule, modules * kPixelsPerModule, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int row = 0; row < code->width; ++row) {
        for (int column = 0; column < code->width; ++column) {
            // Bit 0 is the module's colour; the other bits describe its role.
            if (!(code->data[row * code->width + column] & 1))
                continue;
            const int top = (row + kQuietModules) * kPixelsPerModule;
            const int left = (column + kQuietModules) * kPixelsPerModule;
            for (int y = top; y < top + kPixelsPerModule; ++y) {
                auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
                std::fill(line + left, line + left + kPixelsPerModule, black);
            }
        }
    }
    return image;
}

} // namespace vimo
