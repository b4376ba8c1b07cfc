/*
 * Holds list lines keyed by numbers and builds them a page at a time, only when a view asks for a
 * row. setKeys stores the keys and a page builder and leaves each page slot empty. line() builds a
 * row's page on first use, retries lines that failed, and drops all held pages once the bound is
 * reached. setLines instead fills every page at once.
 */
#include "app/base/LineList.h"
#include "app/base/Controls.h"
#include "engine/core/Database.h"
#include <QListView>
#include <exception>

namespace quill {

QFont ListFont()
{
    QFont f(QStringLiteral("Courier New"));
    f.setPointSizeF(8.25);
    // The hint lets a monospaced font stand in where Courier New is missing, so the columns of the
    // lines still line up.
    f.setStyleHint(QFont::TypeWriter);
    f.setFixedPitch(true);
    return f;
}

QListView *NamedLineList(QWidget *parent, const QString &name, const QString &label,
                         QAbstractItemView::SelectionMode mode)
{
    auto *l = new QListView(parent);
    l->setObjectName(name);
    if (!label.isEmpty())
        l->setAccessibleName(PlainText(label));
    l->setSelectionMode(mode);
    l->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Uniform sizes let the view measure one row instead of asking for every row's text, which
    // would build every page.
    l->setUniformItemSizes(true);
    l->setFont(ListFont());
    return l;
}

KeyedLineModel::PageBuilder KeyedLineModel::ByLine(std::function<QString(qint32 key, size_t row)> line)
{
    // Line i of a page is row first + i: with pages of 100 lines, the third key of page 2 is row
    // 202.
    return [line = std::move(line)](std::span<const qint32> keys, size_t first) {
        std::vector<QString> lines;
        lines.reserve(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            lines.push_back(line(keys[i], first + i));
        return lines;
    };
}

int KeyedLineModel::rowCount(const QModelIndex &parent) const
{
    // A flat list, so only the invisible root has rows.
    return parent.isValid() ? 0 : int(m_keys.size());
}

QVariant KeyedLineModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_keys.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // A screen reader gets the same text that is shown.
    case Qt::AccessibleTextRole: return line(size_t(index.row()));
    case Qt::UserRole: return m_keys[size_t(index.row())];
    default: return {};
    }
}

KeyedLineModel::Page *KeyedLineModel::buildPage(size_t page) const
{
    const size_t first = page * kPageSize;
    // Example, with pages of 100 lines and 250 keys: page 2 starts at row 200 and holds 50 keys.
    const std::span<const qint32> keys(m_keys.data() + first, std::min(kPageSize, m_keys.size() - first));
    auto built = std::make_unique<Page>();
    built->failed.assign(keys.size(), false);
    try {
        built->lines = m_build(keys, first);
    } catch (const std::exception &) {
        built->lines.clear();
    }
    // A builder that throws, or returns a count other than its number of keys, fails the whole
    // page.
    if (built->lines.size() != keys.size()) {
        // The page as a whole failed: each line alone, so that only a line that fails by itself
        // stays empty.
        built->lines.assign(keys.size(), QString());
        for (size_t i = 0; i < keys.size(); ++i) {
            try {
                std::vector<QString> one = m_build(keys.subspan(i, 1), first + i);
                if (one.size() == 1)
                    built->lines[i] = std::move(one.front());
                else
                    built->failed[i] = true;
            } catch (const std::exception &) {
                built->failed[i] = true;
            }
        }
    }
    // The pages kept are bounded: past the bound, those built so far go and are built again
    // when they are next shown.
    if (m_pagesHeld >= kPagesKept) {
        for (std::unique_ptr<Page> &p : m_pages)
            p.reset();
        m_pagesHeld = 0;
    }
    m_pages[page] = std::move(built);
    ++m_pagesHeld;
    return m_pages[page].get();
}

const QString &KeyedLineModel::line(size_t row) const
{
    static const QString kNone;
    const size_t page = row / kPageSize;
    Page *p = m_pages[page].get();
    if (!p) {
        // With no builder or with a closed database, an empty line is returned and nothing is
        // stored, so the page is built once the database is open again.
        if (!m_build || (m_db && !m_db->isOpen()))
            return kNone;
        p = buildPage(page);
    }
    const size_t at = row % kPageSize;
    // A failed line is tried again each time it is asked for, and stays empty until it succeeds.
    if (p->failed[at]) {
        if (m_db && !m_db->isOpen())
            return kNone;
        try {
            std::vector<QString> one = m_build(std::span<const qint32>(&m_keys[row], 1), row);
            if (one.size() == 1) {
                p->lines[at] = std::move(one.front());
                p->failed[at] = false;
            }
        } catch (const std::exception &) {
        }
    }
    return p->lines[at];
}

void KeyedLineModel::reset()
{
    m_keys.clear();
    // Without a builder, line() never builds; callers wrap reset() in the model's reset signals.
    m_db = nullptr;
    m_build = nullptr;
    m_pages.clear();
    m_pagesHeld = 0;
}

void KeyedLineModel::setKeys(Database &db, std::vector<qint32> keys, PageBuilder build)
{
    beginResetModel();
    reset();
    m_keys = std::move(keys);
    m_db = &db;
    m_build = std::move(build);
    // The slot count rounds up: 250 keys in pages of 100 make 3 empty slots.
    m_pages.resize((m_keys.size() + kPageSize - 1) / kPageSize);
    endResetModel();
}

void KeyedLineModel::setLines(std::vector<qint32> keys, std::vector<QString> lines)
{
    beginResetModel();
    reset();
    m_keys = std::move(keys);
    // Missing lines become empty and extra lines are dropped, so each key has exactly one line.
    lines.resize(m_keys.size());
    // Made beforehand: every page is there, and none is ever dropped.
    m_pages.resize((m_keys.size() + kPageSize - 1) / kPageSize);
    for (size_t page = 0; page < m_pages.size(); ++page) {
        auto p = std::make_unique<Page>();
        const size_t first = page * kPageSize, count = std::min(kPageSize, m_keys.size() - first);
        p->lines.assign(std::make_move_iterator(lines.begin() + qsizetype(first)),
                        std::make_move_iterator(lines.begin() + qsizetype(first + count)));
        p->failed.assign(count, false);
        m_pages[page] = std::move(p);
    }
    endResetModel();
}

void KeyedLineModel::clear()
{
    beginResetModel();
    reset();
    endResetModel();
}

qint32 KeyedLineModel::keyAt(int row) const
{
    // Gives zero for any row outside the list.
    return row >= 0 && size_t(row) < m_keys.size() ? m_keys[size_t(row)] : 0;
}

} // namespace quill
