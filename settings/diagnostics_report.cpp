#include "settings/diagnostics_report.h"

#include "model/device_store_status.h"
#include "platform/host/host_info.h"
#include "platform/text/localized.h"
#include "remote/remote_control_state.h"
#include "ui_kit/tints.h"

#include <QStringList>

namespace vimo {

StatusLamp iCloudLamp(bool isSyncing, const QString& statusText, const QString& problem, VimoPalette palette)
{
    StatusLamp lamp{QStringLiteral("sync"), localized(u"iCloud sync"), isSyncing ? localized(u"Syncing") : statusText,
        localized(u"Shares this Mac’s battery with your other devices through iCloud."),
        isSyncing ? blueTint(palette) : VimoTheme::chargingGreen()};
    if (!problem.isEmpty()) {
        lamp.detail = problem;
        lamp.color = VimoTheme::lowRed();
    }
    return lamp;
}

std::vector<StatusLamp> diagnosticsLamps(
    const DeviceStoreStatus& store, const RemoteControlState& remote, VimoPalette palette)
{
    std::vector<StatusLamp> lamps{iCloudLamp(store.isSyncing(), store.statusText(), store.problem(), palette)};
    for (StatusLamp& lamp : remote.statusLamps(palette))
        lamps.push_back(std::move(lamp));
    return lamps;
}

QString operatingSystemText(const HostInfo& host)
{
    return host.systemVersion() + QLatin1String(", kernel ") + host.kernelVersion();
}

QString clockCheckText(const ClockCheck& check)
{
    switch (check.verdict) {
    case ClockCheck::Verdict::unconfirmed: return QStringLiteral("unknown");
    case ClockCheck::Verdict::agrees: return QStringLiteral("right");
    case ClockCheck::Verdict::wrong: break;
    }
    return check.offset > 0 ? localized(u"looks %@ ahead; nothing expires", {clockOffsetText(check.offset)})
                            : localized(u"looks %@ behind; nothing expires", {clockOffsetText(check.offset)});
}

QString supportReport(const SupportReportInputs& inputs)
{
    QStringList lines{
        QStringLiteral("Vimo Link for Mac %1 (%2)").arg(inputs.version, QString::number(inputs.build)),
        inputs.operatingSystem,
        QString(),
    };
    for (const StatusLamp& lamp : inputs.lamps)
        lines.append(lamp.title + QLatin1String(": ") + lamp.state);
    lines.append(QString());
    lines.append(QStringLiteral("account: ") + inputs.diagnostics.accountStatus);
    lines.append(QStringLiteral("records: %1, directory: %2")
                     .arg(inputs.diagnostics.lastFetchRecordCount)
                     .arg(inputs.diagnostics.lastDirectoryCount));
    lines.append(QStringLiteral("error: ") + inputs.diagnostics.lastError);
    if (inputs.clock.verdict == ClockCheck::Verdict::wrong)
        lines.append(QStringLiteral("clock: ") + clockCheckText(inputs.clock));
    lines.append(QStringLiteral("remote: ") + inputs.lastEvent);
    return lines.join(u'\n');
}

} // namespace vimo
