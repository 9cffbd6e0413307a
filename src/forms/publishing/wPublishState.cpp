#include "forms/publishing/wPublishState.h"

#include "forms/publishing/wFtpCertificate.h"
#include "model/gwGlobal.h"
#include "platform/FtpSession.h"
#include "publish/cwFtpUpload.h"
#include "publish/PublishRecord.h"
#include "publish/SitePublish.h"
#include "publish/cwPublishInfo.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace tavolin {

namespace {
const QString kResume = QStringLiteral("&Resume");
const QString kStop = QStringLiteral("&Stop");
}  // namespace

TfrmPublishState::TfrmPublishState(QWidget* parent)
    : QDialog(parent), job_(std::make_unique<TSitePublishInfo>()) {
  setWindowTitle(QStringLiteral("Publish State"));
  auto* top = new QVBoxLayout(this);
  top->addWidget(new QLabel(QStringLiteral("Transfer Progress:"), this));
  PB = new QProgressBar(this);
  pb1 = new QProgressBar(this);
  PB->setValue(0);
  pb1->setValue(0);
  top->addWidget(PB);
  top->addWidget(pb1);
  top->addWidget(new QLabel(QStringLiteral("Message:"), this));
  MsgMemo = new QPlainTextEdit(this);
  MsgMemo->setReadOnly(true);
  MsgMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  MsgMemo->setBackgroundRole(QPalette::Window);
  top->addWidget(MsgMemo, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnStop = new QPushButton(kStop, this);
  btnOK = new QPushButton(QStringLiteral("&Exit"), this);
  buttons->addWidget(btnStop);
  buttons->addWidget(btnOK);
  top->addLayout(buttons);
  resize(480, 360);

  TimerPublish = new QTimer(this);
  TimerPublish->setInterval(200);
  TimerPublish->setSingleShot(true);
  connect(TimerPublish, &QTimer::timeout, this, &TfrmPublishState::StartPublish);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnStop, &QPushButton::clicked, this, &TfrmPublishState::btnStopClick);
  SessionFactory = [] { return createFtpSession(); };
  ExecCertificateDialog = [](TfrmFtpCertificate& dialog) { return dialog.exec() == QDialog::Accepted; };
}

TfrmPublishState::~TfrmPublishState() { stopWorker(); }

void TfrmPublishState::SetProfile(const TFTPProfile& profile) { profile_ = profile; }

bool TfrmPublishState::Succeeded() const { return upload_ && upload_->Succeeded(); }

void TfrmPublishState::Log(const QString& text) {
  showPending();
  MsgMemo->appendPlainText(text);
}

void TfrmPublishState::report(const std::function<void(Pending&)>& change) {
  // Runs on the worker thread.
  std::lock_guard<std::mutex> lock(pending_->lock);
  change(*pending_);
  if (pending_->queued) return;
  pending_->queued = true;
  QMetaObject::invokeMethod(this, [this] { showPending(); }, Qt::QueuedConnection);
}

void TfrmPublishState::showPending() {
  QStringList lines;
  int step, stepCount;
  qint64 sent, size;
  {
    std::lock_guard<std::mutex> lock(pending_->lock);
    lines.swap(pending_->lines);
    step = pending_->step;
    stepCount = pending_->stepCount;
    sent = pending_->sent;
    size = pending_->size;
    pending_->step = -1;
    pending_->sent = -1;
    pending_->queued = false;
  }
  if (!lines.isEmpty()) MsgMemo->appendPlainText(lines.join(QLatin1Char('\n')));
  if (step >= 0) {
    PB->setMaximum(stepCount);
    PB->setValue(qMin(step, stepCount));
    setWindowTitle(QStringLiteral("%1/%2").arg(step).arg(stepCount));
  }
  if (sent >= 0) {
    // The bar counts in ints: scale large files down.
    const int shift = size > 0x3fffffff ? 10 : 0;
    pb1->setMaximum(int(qMax<qint64>(size >> shift, 1)));
    pb1->setValue(int(sent >> shift));
  }
}

void TfrmPublishState::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (!shown_) {
    shown_ = true;
    TimerPublish->start();
  }
}

void TfrmPublishState::StartPublish() {
  if (upload_) return;
  TimerPublish->stop();
  TXMLWebSite* site = site_ ? site_ : CurrentSite;
  bool prepared = true;
  if (site && !PrepareFtpPublish(site, job_.get(), TempFolder)) {
    prepared = false;
    for (const QString& e : job_->Errors()) Log(e);
  }
  // Files the pages link that stay as the server has them.
  for (const QString& n : job_->Notes()) Log(n);
  session_ = SessionFactory();
  upload_ = std::make_unique<TFtpUpload>(job_.get(), profile_, session_.get());
  upload_->TimeoutSeconds = TimeoutSeconds;
  upload_->CaFile = CaFile;
  // Many files of one folder go over several connections side by side.
  upload_->SessionFactory = SessionFactory;
  // The upload reports from the worker thread; the window shows it on its own.
  upload_->OnLog = [this](const QString& line) { report([&line](Pending& p) { p.lines << line; }); };
  upload_->OnStep = [this](int step, int count) {
    report([=](Pending& p) {
      p.step = step;
      p.stepCount = count;
    });
  };
  // That the server has shown a certificate is kept with the profile the
  // moment the upload learns it, before any file goes: a publication cut
  // short (a crash, a kill, the window closed) still leaves the profile off
  // plain text.
  upload_->OnCertificateSeen = [this, name = profile_.Name] {
    if (name.isEmpty()) return;
    TFTPProfile learnt;
    learnt.Name = name;
    learnt.CertificateSeen = true;
    QString error;
    if (!SaveProfileCertificates(PublishProfilesFile(), learnt, &error))
      report([&](Pending& p) {
        p.lines << QStringLiteral("That the server has shown a certificate could not be kept with the profile "
                                  "\"%1\": %2")
                       .arg(name, error);
      });
  };
  upload_->OnFileProgress = [this](qint64 sent, qint64 size) {
    report([=](Pending& p) {
      p.sent = sent;
      p.size = size;
    });
  };
  if (job_->FileCount() == 0 && !prepared) {
    // Nothing was written: that is a failure, not an empty publication.
    Log(QString());
    Log(QStringLiteral("Publishing Failed ! "));
    pb1->setValue(0);
    btnOK->setEnabled(true);
    btnStop->setEnabled(false);
    emit Ended();
    return;
  }
  if (job_->FileCount() == 0) {
    // Nothing to send: no connection at all.
    for (const QString& line : {QString(), QStringLiteral("No File Need Publish ! "),
                                QStringLiteral("Publishing Completed ! ")})
      Log(line);
    // A removed page that no page linked changes nothing on the server, but
    // its file is still there.
    for (const QString& line : OldPageFilesMessage(*job_, QStringLiteral("on the server"))) Log(line);
    Log(PublicationSummary(*job_, QStringLiteral("to the server")));
    upload_->OnLog = nullptr;
    upload_->Run();
    pb1->setValue(0);
    pb1->hide();
    btnOK->setEnabled(true);
    btnStop->setEnabled(false);
    emit Ended();
    return;
  }
  // Before the first file goes, the record of the place holds every file
  // of this upload as unknown: a publication cut short by a crash or a kill
  // then costs files sent again, never a file taken for sent.
  QString recordError;
  if (site && !BeginPublicationRecord(site, job_.get(), &recordError)) {
    Log(recordError);
    Log(QStringLiteral("Nothing was sent: should the program end while files go, the next publication of "
                       "changed files only would take them for the files the server had before."));
    Log(QString());
    Log(QStringLiteral("Publishing Failed ! "));
    pb1->setValue(0);
    btnOK->setEnabled(true);
    btnStop->setEnabled(false);
    emit Ended();
    return;
  }
  PB->setMaximum(upload_->StepCount());
  PB->setValue(0);
  btnOK->setEnabled(false);
  runWorker();
}

void TfrmPublishState::runWorker() {
  TFtpUpload* upload = upload_.get();
  worker_ = QThread::create([this, upload] {
    const int outcome = int(upload->Run());
    QMetaObject::invokeMethod(this, [this, outcome] { finishPublish(outcome); },
                              Qt::QueuedConnection);
  });
  worker_->start();
}

void TfrmPublishState::finishPublish(int outcome) {
  if (worker_) {
    worker_->wait();
    delete worker_;
    worker_ = nullptr;
  }
  showPending();
  // The file has it already (the upload told it at once); the dialog takes
  // it from here.
  if (upload_ && upload_->Profile().CertificateSeen) profile_.CertificateSeen = true;
  if (outcome == int(TFtpUpload::Outcome::Failed) && askTrust()) {
    runWorker();  // logs the empty line and "Preparing to Connect ..."
    return;
  }
  pb1->setValue(0);
  btnOK->setEnabled(true);
  if (outcome == int(TFtpUpload::Outcome::Completed)) {
    for (const QString& line : OldPageFilesMessage(*job_, QStringLiteral("on the server"))) Log(line);
    Log(PublicationSummary(*job_, QStringLiteral("to the server")));
    pb1->hide();
    btnStop->setEnabled(false);
  } else {
    btnStop->setText(kResume);
    btnStop->setEnabled(true);
  }
  emit Ended();
}

bool TfrmPublishState::askTrust() {
  const FtpCertificate certificate = session_ ? session_->untrustedCertificate() : FtpCertificate();
  if (certificate.isNull()) return false;
  TfrmFtpCertificate dialog(certificate, FtpHostName(profile_.Host), profile_.Name,
                            !profile_.TrustedCertificate.isEmpty(), this);
  if (!ExecCertificateDialog(dialog)) {
    Log(QStringLiteral("The certificate was not trusted: nothing was sent to the server. Resume shows it again."));
    return false;
  }
  profile_.TrustedCertificate = certificate.sha256;
  profile_.CertificateSeen = true;
  upload_->SetTrustedCertificate(certificate.sha256);
  // Kept at once, and only what was learnt here.
  TFTPProfile learnt;
  learnt.Name = profile_.Name;
  learnt.TrustedCertificate = certificate.sha256;
  learnt.CertificateSeen = true;
  QString error;
  if (!profile_.Name.isEmpty() && SaveProfileCertificates(PublishProfilesFile(), learnt, &error))
    Log(QStringLiteral("The certificate with the SHA-256 fingerprint %1 is trusted for the profile \"%2\".")
            .arg(certificate.sha256, profile_.Name));
  else
    Log(QStringLiteral("The certificate with the SHA-256 fingerprint %1 is trusted for this publication; it "
                       "could not be kept with the profile: %2")
            .arg(certificate.sha256, error.isEmpty() ? QStringLiteral("the profile has no name") : error));
  btnStop->setText(kStop);
  btnStop->setEnabled(true);
  return true;
}

void TfrmPublishState::btnStopClick() {
  if (!upload_) return;
  if (btnStop->text() != kResume) {
    if (worker_) upload_->Stop();
    return;
  }
  if (worker_) return;
  btnStop->setText(kStop);
  btnOK->setEnabled(false);
  pb1->setValue(0);
  pb1->show();
  runWorker();  // the upload logs the empty line and "Preparing to Connect ..."
}

void TfrmPublishState::stopWorker() {
  if (!worker_) return;
  upload_->Stop();
  // A stopped session returns within a short poll; the bound only guards
  // against a resolver that does not answer.
  if (worker_->wait(15000)) {
    delete worker_;
  } else {
    connect(worker_, &QThread::finished, worker_, &QObject::deleteLater);
    worker_->setParent(nullptr);
    // The thread still uses these: let them go with it rather than free them.
    (void)session_.release();
    (void)upload_.release();
    (void)job_.release();
  }
  worker_ = nullptr;
}

void TfrmPublishState::closeEvent(QCloseEvent* event) {
  stopWorker();
  QDialog::closeEvent(event);
}

void TfrmPublishState::reject() {
  stopWorker();
  QDialog::reject();
}

}  // namespace tavolin
