/*
 * Switches Qt Quick to the software scene graph when the OpenGL renderer is a known software
 * rasterizer, unless the environment has already chosen a backend.
 */
#include "browser/engines/chromium/window_composition.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace
{

// The renderer's name, empty when no OpenGL context can be made current.
QByteArray OpenGlRenderer()
{
    // The offscreen surface lets the context be made current without any window.
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface))
        return {};
    const auto *name = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
    const QByteArray renderer(name ? name : "");
    context.doneCurrent();
    return renderer;
}

bool IsSoftwareRasterizer(const QByteArray &renderer)
{
    // A substring match, so a renderer string containing "llvmpipe" plus a version still counts.
    for (const char *software : {"llvmpipe", "softpipe", "swrast", "Software Rasterizer"}) {
        if (renderer.contains(software))
            return true;
    }
    return false;
}

} // namespace

void ChooseSceneGraphBackend()
{
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QMLSCENE_DEVICE"))
        return;
    if (IsSoftwareRasterizer(OpenGlRenderer()))
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
}
