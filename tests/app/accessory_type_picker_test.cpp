#include "app/accessory_type_picker.h"
#include "app/symbol_text_button.h"
#include "model/accessory_type_overrides.h"
#include "tests/fakes/fake_appearance.h"
#include "tests/fakes/in_memory_user_defaults.h"
#include "tests/support/device_builder.h"
#include "tests/support/painted_pixels.h"
#include "ui_kit/device_styles.h"
#include "ui_kit/widgets/vimo_glass_card_frame.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

namespace vimo {
namespace {

const QString kTypesKey = QString::fromLatin1(AccessoryTypeOverrides::kKey);

class PickerTest : public ::testing::Test {
protected:
    DeviceSnapshot speaker
        = test::device(QStringLiteral("D1"), 0, 40, DeviceType::airPods, QStringLiteral("Party Box"));
    test::FakeUserDefaultsDomains domains;

    QString storedTypes() { return domains.appGroupDomain.string(kTypesKey).value_or(QStringLiteral("<none>")); }
    void store(const QString& types) { domains.appGroupDomain.setValue(kTypesKey, types); }

    static std::optional<AccessoryType> selected(const AccessoryTypePickerState& state)
    {
        std::optional<AccessoryType> found;
        for (const AccessoryTypeTile& tile : state.tiles) {
            if (tile.selected) {
                EXPECT_FALSE(found) << "two tiles selected";
                found = tile.type;
            }
        }
        return found;
    }
};

TEST_F(PickerTest, TilesFollowTheTypeOrderWithThePickersOwnSymbols)
{
    const AccessoryTypePickerModel model(domains, speaker);
    const std::pair<AccessoryType, const char*> expected[] = {
        {AccessoryType::headphones, "headphones"},
        {AccessoryType::speaker, "hifispeaker.fill"},
        {AccessoryType::car, "car.fill"},
        {AccessoryType::keyboard, "keyboard.fill"},
        {AccessoryType::mouse, "computermouse.fill"},
        {AccessoryType::gamepad, "gamecontroller.fill"},
        {AccessoryType::band, "figure.walk.circle.fill"},
        {AccessoryType::tvRemote, "appletvremote.gen4.fill"},
        {AccessoryType::other, "dot.radiowaves.left.and.right"},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(model.state().tiles[i].type, expected[i].first);
        EXPECT_EQ(model.state().tiles[i].symbol, QString::fromLatin1(expected[i].second));
    }
    EXPECT_EQ(model.state().tiles[7].title, QStringLiteral("TV remote"));
}

TEST_F(PickerTest, ChoosingStoresTheTypeAndSelectsItsTile)
{
    store(QStringLiteral("Z9=mouse"));
    AccessoryTypePickerModel model(domains, speaker);
    EXPECT_EQ(selected(model.state()), std::nullopt);
    EXPECT_FALSE(model.state().hasChoice);
    EXPECT_EQ(model.state().automaticColor, VimoTheme::foregroundTertiary());

    QSignalSpy changed(&model, &AccessoryTypePickerModel::changed);
    model.choose(AccessoryType::car);
    EXPECT_EQ(storedTypes(), QStringLiteral("D1=car;Z9=mouse"));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(selected(model.state()), AccessoryType::car);
    EXPECT_TRUE(model.state().hasChoice);
    EXPECT_EQ(model.state().automaticColor, VimoTheme::accent(VimoPalette::vimo).base);
    EXPECT_EQ(model.state().cardAccent, VimoTheme::accessoryStyle(AccessoryType::car, VimoPalette::vimo)->base)
        << "the choice recolours the card";

    model.choose(AccessoryType::car);
    EXPECT_EQ(storedTypes(), QStringLiteral("D1=car;Z9=mouse"));
    EXPECT_EQ(changed.count(), 1) << "choosing the selected tile changes nothing";

    model.chooseAutomatic();
    EXPECT_EQ(storedTypes(), QStringLiteral("Z9=mouse")) << "only this device's entry goes";
    EXPECT_EQ(selected(model.state()), std::nullopt);
    EXPECT_FALSE(model.state().hasChoice);
}

TEST_F(PickerTest, AStoredValueThatNamesNoTypeIsNoChoiceUntilATileReplacesIt)
{
    store(QStringLiteral("D1=hovercraft"));
    AccessoryTypePickerModel model(domains, speaker);
    EXPECT_EQ(selected(model.state()), std::nullopt);
    EXPECT_FALSE(model.state().hasChoice);
    model.choose(AccessoryType::band);
    EXPECT_EQ(storedTypes(), QStringLiteral("D1=band"));
    EXPECT_EQ(selected(model.state()), AccessoryType::band);
}

TEST_F(PickerTest, ChoicesThatCannotBeStoredLeaveEverythingAsItWas)
{
    // An id the store cannot keep, and an App Group that cannot be opened.
    DeviceSnapshot odd = speaker;
    odd.id = QStringLiteral("a=b;c");
    AccessoryTypePickerModel refused(domains, odd);
    refused.choose(AccessoryType::car);
    EXPECT_EQ(storedTypes(), QStringLiteral("<none>"));
    EXPECT_EQ(selected(refused.state()), std::nullopt);

    domains.appGroupAvailable = false;
    AccessoryTypePickerModel closed(domains, speaker);
    closed.choose(AccessoryType::car);
    EXPECT_EQ(selected(closed.state()), std::nullopt);
    EXPECT_FALSE(closed.state().hasChoice);
    EXPECT_FALSE(domains.appGroupDomain.contains(kTypesKey));
}

TEST_F(PickerTest, RedrawsWhenTheStoreOrThePaletteChangesElsewhere)
{
    AccessoryTypePickerModel model(domains, speaker);
    QSignalSpy changed(&model, &AccessoryTypePickerModel::changed);
    store(QStringLiteral("D1=keyboard"));
    EXPECT_EQ(selected(model.state()), AccessoryType::keyboard);

    domains.standardDomain.setValue(QString::fromLatin1(kPaletteKey), QStringLiteral("ocean"));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(model.state().tiles[0].colors, *VimoTheme::accessoryStyle(AccessoryType::headphones, VimoPalette::ocean));
    EXPECT_EQ(model.state().automaticColor, VimoTheme::accent(VimoPalette::ocean).base);
}

TEST(PickerColours, HeadphonesFallBackToTheAirPodsLookOnlyWhereThePaletteHasNone)
{
    const VimoTheme::StatusStyle vimoHeadphones
        = AccessoryTypePickerModel::tileColors(AccessoryType::headphones, VimoPalette::vimo);
    EXPECT_EQ(vimoHeadphones.base.dark, QColor(0x2B, 0xC8, 0xE0));
    EXPECT_EQ(vimoHeadphones.mid.dark, QColor(0x3F, 0xE0, 0xC8));
    EXPECT_EQ(vimoHeadphones.bright.dark, QColor(0x8A, 0xF5, 0xB8));
    for (const VimoPalette palette : allCases<VimoPalette>()) {
        for (const AccessoryType type : allCases<AccessoryType>()) {
            if (const auto own = VimoTheme::accessoryStyle(type, palette)) {
                EXPECT_EQ(AccessoryTypePickerModel::tileColors(type, palette), *own);
            }
        }
    }
}

// The widget -----------------------------------------------------------------------------------

TEST_F(PickerTest, ClickingATileSelectsItAndBordersItInItsColour)
{
    test::FakeAppearance appearance(ColorScheme::dark);
    AccessoryTypePicker picker(domains, appearance, speaker);
    picker.resize(420, 340);
    picker.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&picker));

    AccessoryTypeTileButton& car = picker.tile(AccessoryType::car);
    EXPECT_TRUE(car.isCheckable());
    EXPECT_FALSE(car.isChecked());
    EXPECT_FALSE(picker.automaticButton().isEnabled());
    QTest::mouseClick(&picker.automaticButton(), Qt::LeftButton);
    EXPECT_EQ(storedTypes(), QStringLiteral("<none>"));

    const QPoint leftEdge(0, car.height() / 2);
    const QColor base = car.tile().colors.base.dark;
    const auto edgeColour = [&] { return car.grab().toImage().pixelColor(leftEdge); };
    EXPECT_GT(std::abs(edgeColour().red() - base.red()) + std::abs(edgeColour().green() - base.green()), 60);

    QTest::mouseClick(&car, Qt::LeftButton, {}, QPoint(2, 2)); // a corner of the rectangle takes the click too
    EXPECT_EQ(storedTypes(), QStringLiteral("D1=car"));
    EXPECT_TRUE(car.isChecked());
    EXPECT_TRUE(picker.automaticButton().isEnabled());
    EXPECT_TRUE(test::pixelNear(car.grab().toImage(), leftEdge, base, 40)) << "a border in the tile's own colour";

    QTest::mouseClick(&car, Qt::LeftButton);
    EXPECT_TRUE(car.isChecked()) << "a click never clears the choice";
    EXPECT_EQ(storedTypes(), QStringLiteral("D1=car"));

    QTest::mouseClick(&picker.automaticButton(), Qt::LeftButton);
    EXPECT_EQ(storedTypes(), QString());
    EXPECT_FALSE(car.isChecked());
    EXPECT_FALSE(picker.automaticButton().isEnabled());
}

} // namespace
} // namespace vimo
