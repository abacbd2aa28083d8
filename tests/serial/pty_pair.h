#pragma once
// A pseudo-terminal pair made by socat: the port under test opens one end, the test plays the
// reader on the other.
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <chrono>
#include <functional>

namespace korva::serial::testing {

// Runs the event loop until `done` holds or the time runs out; returns whether it holds.
inline bool waitUntil(const std::function<bool()>& done,
                      std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// Runs the event loop for a while, for checks that something does not happen.
inline void spin(std::chrono::milliseconds time) {
    waitUntil([] { return false; }, time);
}

class PtyPair {
public:
    PtyPair() {
        // Unique link names: the serial library locks ports by name.
        const QString tag = QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                            QString::number(reinterpret_cast<quintptr>(this), 16);
        portEnd_ = folder_.filePath(QStringLiteral("reader-") + tag);
        readerEnd_ = folder_.filePath(QStringLiteral("device-") + tag);
    }
    ~PtyPair() { stop(); }

    // The end the port under test opens, and the end a reader writes to.
    const QString& portEnd() const { return portEnd_; }
    const QString& readerEnd() const { return readerEnd_; }

    bool start() {
        stop();
        QFile::remove(portEnd_);
        QFile::remove(readerEnd_);
        socat_.setStandardOutputFile(QProcess::nullDevice());
        socat_.setStandardErrorFile(QProcess::nullDevice());
        socat_.start(QStringLiteral("socat"), {QStringLiteral("-d"), QStringLiteral("-d"),
                                               QStringLiteral("pty,raw,echo=0,link=") + portEnd_,
                                               QStringLiteral("pty,raw,echo=0,link=") + readerEnd_});
        if (!socat_.waitForStarted(5000)) {
            return false;
        }
        if (!waitUntil([this] { return QFileInfo::exists(portEnd_) && QFileInfo::exists(readerEnd_); },
                       std::chrono::seconds(5))) {
            return false;
        }
        readerFd_ = ::open(QFile::encodeName(readerEnd_).constData(), O_RDWR | O_NOCTTY);
        // Opened before the port takes the device exclusively; only its line settings are read.
        observerFd_ = ::open(QFile::encodeName(portEnd_).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        return readerFd_ >= 0 && observerFd_ >= 0;
    }

    // Ends socat: both pseudo-terminals go away.
    void stop() {
        for (int* fd : {&readerFd_, &observerFd_}) {
            if (*fd >= 0) {
                ::close(*fd);
                *fd = -1;
            }
        }
        if (socat_.state() != QProcess::NotRunning) {
            socat_.kill();
            socat_.waitForFinished(5000);
        }
    }

    // Writes as the reader does; false when the writing fails.
    bool send(const QByteArray& bytes) {
        qsizetype written = 0;
        while (written < bytes.size()) {
            const ssize_t n = ::write(readerFd_, bytes.constData() + written, bytes.size() - written);
            if (n < 0) {
                return false;
            }
            written += n;
        }
        return true;
    }

    // The line settings of the port's end as the system holds them.
    bool portTermios(termios& settings) const { return ::tcgetattr(observerFd_, &settings) == 0; }

private:
    QTemporaryDir folder_;
    QString portEnd_;
    QString readerEnd_;
    QProcess socat_;
    int readerFd_ = -1;
    int observerFd_ = -1;
};

}  // namespace korva::serial::testing
