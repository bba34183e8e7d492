#include "ui/window/window_layout.h"

namespace cloakwing {

QRect banner_geometry(QSize banner) {
    return {{(kWindowWidth - banner.width()) / 2, (kBannerBandHeight - banner.height()) / 2},
            banner};
}

QRect tabs_geometry() {
    return {(kWindowWidth - kTabsWidth) / 2, kBannerBandHeight, kTabsWidth,
            kWindowHeight - kBannerBandHeight - kTabsBottomMargin};
}

}  // namespace cloakwing
