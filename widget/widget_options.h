#pragma once

#include "platform/core/enum_strings.h"
#include "widget_host/widget_plugin.h"

namespace vimo {

// The widget's three options. app keeps the application's own setting; every other case names
// the look of the same name.
enum class WidgetIndicatorOption { app, ring, square, battery, bar };
enum class WidgetCardStyleOption { app, glass, soft, outline };
enum class WidgetPaletteOption { app, vimo, sunset, ocean, neon, pastel, graphite };

template <> struct EnumStrings<WidgetIndicatorOption> {
    static constexpr std::array table{
        std::pair{WidgetIndicatorOption::app, std::string_view{"app"}},
        std::pair{WidgetIndicatorOption::ring, std::string_view{"ring"}},
        std::pair{WidgetIndicatorOption::square, std::string_view{"square"}},
        std::pair{WidgetIndicatorOption::battery, std::string_view{"battery"}},
        std::pair{WidgetIndicatorOption::bar, std::string_view{"bar"}},
    };
};

template <> struct EnumStrings<WidgetCardStyleOption> {
    static constexpr std::array table{
        std::pair{WidgetCardStyleOption::app, std::string_view{"app"}},
        std::pair{WidgetCardStyleOption::glass, std::string_view{"glass"}},
        std::pair{WidgetCardStyleOption::soft, std::string_view{"soft"}},
        std::pair{WidgetCardStyleOption::outline, std::string_view{"outline"}},
    };
};

template <> struct EnumStrings<WidgetPaletteOption> {
    static constexpr std::array table{
        std::pair{WidgetPaletteOption::app, std::string_view{"app"}},
        std::pair{WidgetPaletteOption::vimo, std::string_view{"vimo"}},
        std::pair{WidgetPaletteOption::sunset, std::string_view{"sunset"}},
        std::pair{WidgetPaletteOption::ocean, std::string_view{"ocean"}},
        std::pair{WidgetPaletteOption::neon, std::string_view{"neon"}},
        std::pair{WidgetPaletteOption::pastel, std::string_view{"pastel"}},
        std::pair{WidgetPaletteOption::graphite, std::string_view{"graphite"}},
    };
};

// The widget's configuration: one value per option, each app until the user picks another.
struct VimoWidgetIntent {
    static constexpr char kIndicatorKey[] = "indicator";
    static constexpr char kCardStyleKey[] = "cardStyle";
    static constexpr char kPaletteKey[] = "palette";

    WidgetIndicatorOption indicator = WidgetIndicatorOption::app;
    WidgetCardStyleOption cardStyle = WidgetCardStyleOption::app;
    WidgetPaletteOption palette = WidgetPaletteOption::app;

    // The values the host stored; a missing value, or one that names no case, is app.
    static VimoWidgetIntent fromOptions(const WidgetOptions& options);

    // The intent's title and its parameters with their titles, type names and cases, in order.
    // Built once per process.
    static QString title();
    static const std::vector<WidgetParameter>& parameters();

    bool operator==(const VimoWidgetIntent&) const = default;
};

} // namespace vimo
