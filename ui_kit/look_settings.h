#pragma once

#include "model/look_keys.h"
#include "platform/core/enum_strings.h"

#include <optional>

namespace vimo {

class UserDefaultsDomains;

// The colour theme the user picks; every list and picker shows the cases in this order.
enum class VimoPalette { vimo, sunset, ocean, neon, pastel, graphite };

// The card background style.
enum class CardStyle { glass, soft, outline };

// The shape a battery level is drawn in.
enum class IndicatorStyle { ring, square, battery, bar };

// Where a card shows its accent strip. Never stored.
enum class VimoCardEdge { none, leading, top };

// The density of the home window's device section.
enum class HomeLayout { list, tiles, mini };

template <> struct EnumStrings<VimoPalette> {
    static constexpr std::array table{
        std::pair{VimoPalette::vimo, std::string_view{"vimo"}},
        std::pair{VimoPalette::sunset, std::string_view{"sunset"}},
        std::pair{VimoPalette::ocean, std::string_view{"ocean"}},
        std::pair{VimoPalette::neon, std::string_view{"neon"}},
        std::pair{VimoPalette::pastel, std::string_view{"pastel"}},
        std::pair{VimoPalette::graphite, std::string_view{"graphite"}},
    };
};

template <> struct EnumStrings<CardStyle> {
    static constexpr std::array table{
        std::pair{CardStyle::glass, std::string_view{"glass"}},
        std::pair{CardStyle::soft, std::string_view{"soft"}},
        std::pair{CardStyle::outline, std::string_view{"outline"}},
    };
};

template <> struct EnumStrings<IndicatorStyle> {
    static constexpr std::array table{
        std::pair{IndicatorStyle::ring, std::string_view{"ring"}},
        std::pair{IndicatorStyle::square, std::string_view{"square"}},
        std::pair{IndicatorStyle::battery, std::string_view{"battery"}},
        std::pair{IndicatorStyle::bar, std::string_view{"bar"}},
    };
};

template <> struct EnumStrings<HomeLayout> {
    static constexpr std::array table{
        std::pair{HomeLayout::list, std::string_view{"list"}},
        std::pair{HomeLayout::tiles, std::string_view{"tiles"}},
        std::pair{HomeLayout::mini, std::string_view{"mini"}},
    };
};

// The factor that turns a palette's dark device colours into its light ones; none for vimo,
// whose light colours are chosen one by one.
std::optional<double> lightFactor(VimoPalette palette);

// The stored look, read afresh on every call from the standard domain of the running process
// (in the widget that domain is its own and empty, so the widget hands its look in instead).
// Anything that names no case reads as the default, and the stored text is never rewritten.
VimoPalette currentPalette(UserDefaultsDomains& domains);
IndicatorStyle currentIndicatorStyle(UserDefaultsDomains& domains);
CardStyle storedCardStyle(UserDefaultsDomains& domains);

} // namespace vimo
