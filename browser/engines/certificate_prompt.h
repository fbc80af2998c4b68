#pragma once

#include <QString>

class QUrl;

// Asks whether to open a page whose certificate is not valid. "No" is the default answer.
bool AskToProceedDespiteCertificateError(const QString &url, const QString &problem);

// The servers whose certificate was found wrong in this run, whatever the user answered: their
// pages never count as secure (the engines keep an accepted exception for the rest of the run).
void NoteCertificateProblem(const QUrl &url);
bool HadCertificateProblem(const QUrl &url);
