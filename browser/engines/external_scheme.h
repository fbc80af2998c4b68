#pragma once

class QUrl;

// Addresses the engines show themselves (web, files, their own internal pages).
bool IsWebScheme(const QUrl &url);
// An http or https address.
bool IsHttpScheme(const QUrl &url);
// An address for another program (mailto:, a chat client's scheme, ...): whether the user lets
// it go to the desktop. "No" is the default answer.
bool AllowOpeningExternally(const QUrl &url);
