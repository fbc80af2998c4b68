#pragma once

#include <QPixmap>

// The browser's pictures, drawn in code so that no image files need to ship.
enum class TIcon {
    Logo,
    Back,
    Forward,
    Refresh,
    Stop,
    Home,
    Go,
    KernelChrome,
    KernelIe,
    Lock,
    Globe,
    PageDefault,
    PageLoading,
    Options,
    Star,
    TabClose,
    TabCloseHover,
    NewTab,
    Skin,
    Minimize,
    Maximize,
    Restore,
    Close,
    Menu,
    Safe,
    Danger,
};

// The picture at its natural size (16 px for page and address-bar pictures, 24 px for
// window buttons, 48 px for the logo). Cached after the first call.
QPixmap IconPixmap(TIcon icon);
