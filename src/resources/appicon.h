#pragma once
// The program's own window icon: a few keys of an arranger keyboard under a dark panel,
// drawn at the sizes window frames and task bars ask for, so no window shows the toolkit's.
#include <QIcon>

namespace v40 {

// The sizes drawn, in pixels.
inline constexpr int AppIconSizes[] = {16, 24, 32, 48, 64};

QIcon AppIcon();

} // namespace v40
