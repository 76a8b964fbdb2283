#include <QObject>
#include <QtPlugin>

class OtherInterfacePlugin : public QObject {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "app.vimolink.WidgetPlugin/0")
};

#include "other_interface_plugin.moc"
