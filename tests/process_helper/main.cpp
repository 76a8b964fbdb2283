#include "platform/cloud/sqlite_cloud_database.h"
#include "platform/defaults/json_file_user_defaults.h"

#include <QCoreApplication>

#include <QCoroTask>

#include <cstdio>
#include <functional>
#include <map>

namespace {

// set-keys <folder> <prefix> <count>: stores <prefix>0 … as the integers 0 …, one write each.
int setKeys(const QStringList& arguments)
{
    if (arguments.size() != 3)
        return 2;
    vimo::JsonFileUserDefaults domain(arguments.at(0));
    const int count = arguments.at(2).toInt();
    for (int i = 0; i < count; ++i) {
        if (!domain.setValue(arguments.at(1) + QString::number(i), qint64(i)))
            return 1;
    }
    return 0;
}

QCoro::Task<bool> saveRecord(vimo::SqliteCloudDatabase& database, QString recordName)
{
    vimo::CloudRecord record(QStringLiteral("DeviceSnapshot"), recordName);
    record.setValue(QStringLiteral("name"), recordName);
    QList<vimo::CloudRecord> records;
    records.append(record);
    try {
        const vimo::CloudModifyResult result = co_await database.modifyRecords(records, QStringList());
        co_return result.saveResults.contains(recordName) && !result.saveResults.value(recordName).has_value();
    } catch (const vimo::CloudError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.description()));
        co_return false;
    }
}

// upload <database> <record name>: saves one record there, as another of the user's devices would.
int upload(const QStringList& arguments)
{
    if (arguments.size() != 2)
        return 2;
    vimo::SqliteCloudDatabase database(arguments.at(0));
    return QCoro::waitFor(saveRecord(database, arguments.at(1))) ? 0 : 1;
}

QCoro::Task<int> failureOfAFetch(vimo::SqliteCloudDatabase& database)
{
    try {
        co_await database.fetchRecord(QStringLiteral("main"));
    } catch (const vimo::CloudError& error) {
        co_return int(error.failure());
    }
    co_return -1;
}

// fetch-failure <database>: prints the kind of failure (its number) of a fetch there, -1 for none;
// for a test that must run it as another user.
int fetchFailure(const QStringList& arguments)
{
    if (arguments.size() != 1)
        return 2;
    vimo::SqliteCloudDatabase database(arguments.at(0));
    std::printf("%d\n", QCoro::waitFor(failureOfAFetch(database)));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const std::map<QString, std::function<int(const QStringList&)>> commands{
        {QStringLiteral("set-keys"), setKeys},
        {QStringLiteral("upload"), upload},
        {QStringLiteral("fetch-failure"), fetchFailure},
    };
    QStringList arguments = QCoreApplication::arguments().mid(1);
    const auto command = arguments.isEmpty() ? commands.end() : commands.find(arguments.takeFirst());
    if (command == commands.end()) {
        std::fprintf(stderr,
            "usage: vimo_process_helper set-keys <folder> <prefix> <count> | upload <database> <record name> | "
            "fetch-failure <database>\n");
        return 2;
    }
    return command->second(arguments);
}
