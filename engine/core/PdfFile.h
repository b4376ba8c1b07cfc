#pragma once
#include <QString>

namespace quill {

// A PDF file in the making: written under a temporary name beside the file the user chose, and
// put in its place only once it has been checked whole. A disk that fills during the write, or
// any other failure, leaves the earlier file of that name (or none) and never a PDF that readers
// refuse. The temporary file is made with the user's normal file mode (the umask decides), or
// the mode of the file it replaces, and the finished PDF keeps it.
class PdfFileInMaking {
public:
    // Creates the empty temporary file. Throws PrintError, saying why, when it cannot.
    explicit PdfFileInMaking(const QString &target);
    ~PdfFileInMaking(); // a file not put in place is removed
    PdfFileInMaking(const PdfFileInMaking &) = delete;
    PdfFileInMaking &operator=(const PdfFileInMaking &) = delete;

    const QString &target() const { return m_target; }
    const QString &tempPath() const { return m_temp; }

    // Checks the finished temporary file and renames it over the target. `writeError` is what
    // the writer reported while writing (empty: none); `bytesWritten` is how much it wrote, or
    // -1 when the writer does not say. The file must be on disk whole: every byte synced, its
    // size as written, ending as a PDF ends, with its cross-reference table where the end says.
    // Throws PrintError, in plain words, with the temporary file removed.
    void place(const QString &writeError = {}, qint64 bytesWritten = -1);
    // Removes the temporary file.
    void discard();
    // What the user is told when the file cannot be made for the reason `why`, in plain words:
    // a disk that has filled up is named as such.
    QString failureText(const QString &why) const;

private:
    [[noreturn]] void fail(const QString &why);

    QString m_target;
    QString m_temp;
};

// Why a PDF is not whole, in words for the user, or empty when it is: the end of the file (the
// "%%EOF" after "startxref" and the offset of the cross-reference table) must be there and point
// at a cross-reference table, which a file cut short or missing a piece does not.
QString PdfDefect(const QString &path);

} // namespace quill
