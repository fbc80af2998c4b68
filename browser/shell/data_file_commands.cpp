// A data file that cannot be used, and writes that fail: the user is told, once.
#include "browser/engines/domain_kernel.h"
#include "browser/shell/form_main.h"
#include "browser/store/config.h"
#include "browser/store/db.h"
#include "common/global.h"
#include "common/message_box.h"

#include <QDir>

namespace
{

QString DataFilePath()
{
    return QDir::toNativeSeparators(ProgramFolder + QStringLiteral("dat/data.dat"));
}

QString WhatIsWrong(TDbProblem problem)
{
    switch (problem) {
    case TDbProblem::Damaged: return QStringLiteral("数据文件“%1”已损坏或不完整。").arg(DataFilePath());
    case TDbProblem::Foreign: return QStringLiteral("文件“%1”不是本浏览器的数据文件。").arg(DataFilePath());
    case TDbProblem::ReadOnly:
        return QStringLiteral("数据文件“%1”无法写入（文件或所在文件夹只读，或磁盘已满）。")
            .arg(DataFilePath());
    case TDbProblem::Busy: return QStringLiteral("数据文件“%1”正被其他程序占用。").arg(DataFilePath());
    case TDbProblem::Missing:
        return QStringLiteral("数据文件“%1”不存在，也无法新建（文件夹不存在或不可写）。").arg(DataFilePath());
    case TDbProblem::NotAFile:
        return QStringLiteral("“%1”是一个文件夹而不是数据文件，无法在此处新建数据文件。").arg(DataFilePath());
    case TDbProblem::None: break;
    }
    return QString();
}

} // namespace

// At start-up, before the stores exist: a file that cannot be used, or none at all.
void TFormMain::OfferNewDataFile()
{
    const TDbProblem problem = m_db.Problem();
    if (problem == TDbProblem::None)
        return;
    // Nothing of the user's to move aside, or not ours to move: the run keeps nothing.
    if (problem == TDbProblem::Busy || problem == TDbProblem::Missing || problem == TDbProblem::NotAFile) {
        ShowMessageBox(WhatIsWrong(problem) + QStringLiteral("\n本次运行的收藏、历史和设置不会被保存。"),
                       MB_OK | MB_ICONWARNING);
        return;
    }
    const QString question =
        WhatIsWrong(problem) + QStringLiteral("\n\n是否改用新的数据文件？原文件会改名后保留在同一文件夹中。\n"
                                              "选择“否”：本次运行的收藏、历史和设置不会被保存。");
    if (ShowMessageBox(question, MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    QString keptAs;
    if (m_db.StartNewFile(&keptAs)) {
        m_config->LoadSettings();
        DomainKernel->LoadKernels();
        ShowMessageBox(
            QStringLiteral("已改用新的数据文件。原文件保留为“%1”。").arg(QDir::toNativeSeparators(keptAs)),
            MB_OK | MB_ICONINFORMATION);
    } else {
        ShowMessageBox(QStringLiteral("无法创建新的数据文件。本次运行的收藏、历史和设置不会被保存。"),
                       MB_OK | MB_ICONERROR);
    }
}

// Later in the run: the first write that the file refused.
void TFormMain::ReportFailedWrite(TDbProblem problem)
{
    if (Closing || FailedWriteReported)
        return;
    FailedWriteReported = true;
    ShowMessageBox(WhatIsWrong(problem) + QStringLiteral("\n刚才的更改未能保存。"), MB_OK | MB_ICONWARNING);
}
