#pragma once
// What a view's key handler asks of the application.

#include "kelvo/builder/templates.hpp"

namespace kelvo::cli {

struct ViewAction {
    enum class Kind {
        Stay,
        BackToMenu,
        OpenBuild,
        OpenValidate,
        OpenRuntimes,
        Quit,
        // The build wizard at its Configure step, building `runtime`'s template.
        StartBuildFromTemplate,
    };

    // The actions without a payload, named as the views return them: `ViewAction::Stay`.
    static const ViewAction Stay;
    static const ViewAction BackToMenu;
    static const ViewAction OpenBuild;
    static const ViewAction OpenValidate;
    static const ViewAction OpenRuntimes;
    static const ViewAction Quit;

    static constexpr ViewAction start_build_from_template(builder::Runtime runtime) {
        return ViewAction{Kind::StartBuildFromTemplate, runtime};
    }

    Kind kind = Kind::Stay;
    // The template of StartBuildFromTemplate; unused by the other kinds.
    builder::Runtime runtime{};

    bool operator==(const ViewAction&) const = default;
};

inline constexpr ViewAction ViewAction::Stay{ViewAction::Kind::Stay};
inline constexpr ViewAction ViewAction::BackToMenu{ViewAction::Kind::BackToMenu};
inline constexpr ViewAction ViewAction::OpenBuild{ViewAction::Kind::OpenBuild};
inline constexpr ViewAction ViewAction::OpenValidate{ViewAction::Kind::OpenValidate};
inline constexpr ViewAction ViewAction::OpenRuntimes{ViewAction::Kind::OpenRuntimes};
inline constexpr ViewAction ViewAction::Quit{ViewAction::Kind::Quit};

}  // namespace kelvo::cli
