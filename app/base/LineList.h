#pragma once
#include <QAbstractItemView>
#include <QAbstractListModel>
#include <QFont>
#include <functional>
#include <memory>
#include <span>
#include <vector>

class QListView;

namespace quill {

class Database;

// The font of every list whose lines are laid out in columns of characters ("Courier New"
// 8.25, which fontconfig gives as the metric-compatible Liberation Mono), so the columns line
// up, and of the headings and totals that stand beside such a list.
QFont ListFont();

// A list of such lines: named as every control (its label, when it has one, is its accessible
// name), in the list font, every line one height (so a long list costs only the lines it
// shows), nothing editable.
QListView *NamedLineList(QWidget *parent, const QString &name, const QString &label,
                         QAbstractItemView::SelectionMode mode);

// The lines of a long list, each with its record's key (a donor, donation or plan number) as
// item data (Qt::UserRole). The model holds only the keys, in the list's order, and builds a
// line's text when the view first asks for it, a page of lines at a time, and keeps the pages
// it has built (up to a bound, then it starts again): a list of a million lines costs one read
// of its keys and a page per screenful.
//
// A line that cannot be read (the database fails, or its row holds what no line can show):
// painting cannot report a failure, so the line shows empty; its key stays, so it can be
// selected, and the command that then reads its record tells the user what is wrong. The
// line is read again the next time the view asks for it, alone. When a whole page fails,
// its lines are read one by one, so a single bad row empties its own line and no other.
// While the database is closed (a moment around a file copy) nothing is read and the lines
// show empty until the view asks again.
class KeyedLineModel : public QAbstractListModel {
    Q_OBJECT
public:
    // Builds the lines of keys, the rows from first on, in the same order. May throw.
    using PageBuilder = std::function<std::vector<QString>(std::span<const qint32> keys, size_t first)>;
    // A page builder that builds one line at a time: line(key, row).
    static PageBuilder ByLine(std::function<QString(qint32 key, size_t row)> line);

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The lines of these keys, built from db when first shown.
    void setKeys(Database &db, std::vector<qint32> keys, PageBuilder build);
    // Lines made beforehand (a short list, such as the find window's): nothing is read.
    void setLines(std::vector<qint32> keys, std::vector<QString> lines);
    void clear();
    // The key of the row, 0 for no row.
    qint32 keyAt(int row) const;

    static constexpr size_t kPageSize = 128;
    // Enough to keep every line of a large charity's donor list once it has been read.
    static constexpr size_t kPagesKept = 1024;

private:
    struct Page {
        std::vector<QString> lines;
        std::vector<bool> failed; // lines to read again when next asked for
    };
    const QString &line(size_t row) const;
    Page *buildPage(size_t page) const;
    void reset();

    std::vector<qint32> m_keys;
    Database *m_db = nullptr;
    PageBuilder m_build;
    mutable std::vector<std::unique_ptr<Page>> m_pages;
    mutable size_t m_pagesHeld = 0;
};

} // namespace quill
