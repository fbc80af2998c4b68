#pragma once

// Chooses how the pages' scene graph is drawn, before the first page view exists: when the only
// OpenGL at hand is a software rasterizer (no graphics driver: virtual machines, remote desktops),
// a window holding a page is composed through it on every repaint, which costs tens of
// milliseconds of the interface thread per keystroke; the software scene graph paints the page
// straight into the window instead. A scene graph chosen through QT_QUICK_BACKEND is left alone.
void ChooseSceneGraphBackend();
