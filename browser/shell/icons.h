#pragma once

#include <QColor>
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

// The dark grey the pictures are drawn in, where they have no colours of their own.
QColor DefaultIconInk();

// The picture at its natural size (16 px for page and address-bar pictures, 24 px for
// window buttons, 48 px for the logo), drawn in ink where it has no colours of its own.
// Cached after the first call.
QPixmap IconPixmap(TIcon icon, const QColor &ink = DefaultIconInk());
