#pragma once
#include <QString>
#include <QTemporaryDir>

namespace quill::test {

// A tmpfs of a given size mounted on a fresh folder, for the full-disk tests (they run as root,
// which may mount). Unmounted when the object goes.
class SmallDisk {
public:
    explicit SmallDisk(qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    bool notPermitted() const;
    QString error() const;
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    int m_errno = 0;
};

} // namespace quill::test

// Mounts `disk` or ends the test: skipped where mounting is not permitted, failed otherwise.
#define QUILL_REQUIRE_SMALL_DISK(disk)                                                                                 \
    do {                                                                                                               \
        if (!(disk).mounted()) {                                                                                       \
            if ((disk).notPermitted())                                                                                 \
                QSKIP(qPrintable(QStringLiteral("mounting a small tmpfs is not permitted here (%1); the full-disk "    \
                                                "test needs root with the right to mount (CAP_SYS_ADMIN)")             \
                                     .arg((disk).error())));                                                           \
            QFAIL(qPrintable(QStringLiteral("cannot mount a tmpfs: ") + (disk).error()));                              \
        }                                                                                                              \
    } while (false)
