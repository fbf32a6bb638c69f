#include "app/QuavrintSync.h"

#include "app/Resources.h"
#include "ui_QuavrintSync.h"

#include <QCoreApplication>
#include <QFile>
#include <QIcon>
#include <QProgressDialog>
#include <QStatusBar>

QuavrintSync::QuavrintSync(QWidget* parent, Qt::WindowFlags flags)
    : QMainWindow(parent, flags)
    , Singleton<QuavrintSync>(this)
    , mMidiComms(nullptr)
    , mFileManager(nullptr)
    , mTransferOut(nullptr)
    , mTransferIn(nullptr)
    , mOldFirmware(false)
    , ui(new Ui::QuavrintSyncClass)
    , mPollTimer(nullptr)
    , mConnected(false)
    , mBootMode(false)
    , mPortsOpen(false)
    , mProgress(nullptr)
{
    Resources::init();
    QCoreApplication::setApplicationVersion(QStringLiteral("1.1.01"));

    mProgress = new QProgressDialog(QStringLiteral("Data Transfer"), QString(), 0, 100, this);
    // The dialog arms its auto-show timer when it is made; it stays hidden
    // until a transfer begins.
    mProgress->reset();

    setMinimumSize(550, 500);
    setMaximumSize(550, 500);

    ui->setupUi(this);
    ui->centralWidget->setObjectName(QStringLiteral("centralWidget"));

    QFile style(QStringLiteral(":/QuavrintSync/Resources/viewstyle.qss"));
    QString styleSheet;
    if (style.open(QIODevice::ReadOnly))
        styleSheet = QString::fromLatin1(style.readAll());
    ui->centralWidget->setStyleSheet(styleSheet);

    setWindowTitle(QStringLiteral("QuavrintSYNC : ") + QCoreApplication::applicationVersion());
    setWindowIcon(QIcon(QStringLiteral(":/images/Resources/appIcon.png")));
    ui->mStatusBar->hide();
}

QuavrintSync::~QuavrintSync()
{
    delete mProgress;
    mProgress = nullptr;
    delete ui;
}

void QuavrintSync::showProgress(QString text)
{
    if (mProgress->isVisible())
        return;
    mProgress->setLabelText(text);
    mProgress->setWindowModality(Qt::WindowModal);
    mProgress->setValue(0);
    mProgress->setMinimumDuration(0);
    mProgress->setMaximum(100);
}

void QuavrintSync::setProgressValue(int value)
{
    if (value == mProgress->value())
        return;
    mProgress->setValue(value > 100 ? 100 : value);
}
