#pragma once
// The receipts' test logo: 60 x 40, dark blue, as PNG bytes (a Logo text as the
// configuration keeps it).

#include <string>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>

inline std::string LogoPNG()
{
    QImage logo(60, 40, QImage::Format_RGB32);
    logo.fill(QColor(20, 40, 120));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}
