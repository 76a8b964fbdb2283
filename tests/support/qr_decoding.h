#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <zbar.h>

namespace vimo::test {

// Every QR code a real decoder finds in image, as UTF-8 text. Link PkgConfig::ZBAR to use it.
inline QStringList decodeQRCodes(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    pixels.reserve(gray.width() * gray.height());
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());

    zbar::ImageScanner scanner;
    scanner.set_config(zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
    scanner.set_config(zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
    zbar::Image frame(
        unsigned(gray.width()), unsigned(gray.height()), "Y800", pixels.constData(), unsigned(pixels.size()));
    scanner.scan(frame);
    QStringList texts;
    for (auto symbol = frame.symbol_begin(); symbol != frame.symbol_end(); ++symbol)
        texts.append(QString::fromStdString(symbol->get_data()));
    frame.set_data(nullptr, 0);
    return texts;
}

} // namespace vimo::test
