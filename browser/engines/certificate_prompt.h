#pragma once

#include <QString>

// Asks whether to open a page whose certificate is not valid. "No" is the default answer.
bool AskToProceedDespiteCertificateError(const QString &url, const QString &problem);
