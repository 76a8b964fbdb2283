#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace vimo {

// The QR code of text's UTF-8 bytes (8-bit data, error correction level M) as a black-on-white
// image: 8 pixels per module and a white quiet zone of 4 modules inside the image. Nothing when
// the text cannot be encoded (too long for any version).
std::optional<QImage> makeQRImage(const QString& text);

} // namespace vimo
