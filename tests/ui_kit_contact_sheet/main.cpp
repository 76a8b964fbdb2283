#include "platform/clock/clock.h"
#include "tests/ui_kit_contact_sheet/contact_sheet.h"

#include <QGuiApplication>

#include <cstdio>

// Writes the contact sheet as a PNG: vimo_ui_kit_contact_sheet [output.png]
int main(int argc, char* argv[])
{
    // A picture needs no screen: unless told otherwise, draw where there may be none.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("ui_kit_contact_sheet.png");
    if (!vimo::test::ContactSheet::render(vimo::SystemClock().now()).save(path, "PNG")) {
        std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
        return 1;
    }
    return 0;
}
