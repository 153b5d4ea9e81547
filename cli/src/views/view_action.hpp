#pragma once
// What a view's key handler asks of the application.

namespace kelvo::cli {

enum class ViewAction {
    Stay,
    BackToMenu,
};

}  // namespace kelvo::cli
