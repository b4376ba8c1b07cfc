/*
 * Maps the topic names that windows pass to help pages compiled in as resources under qrc:/help/.
 * A topic is normalised and looked up in a fixed table. The page found is used only if its
 * resource file exists; any other topic falls back to the start page with found set false.
 * HelpPages lists the table's files.
 */
#include "app/base/HelpTopics.h"
#include <QFile>
#include <QHash>

// The pages are compiled into this static library; a static library's resources are
// registered only when asked for by name.
static void InitHelpResources()
{
    // A function-local static runs the registration once, on the first call; it sits outside
    // namespace quill because Q_INIT_RESOURCE cannot be used inside a namespace.
    static const bool done = [] {
        Q_INIT_RESOURCE(help);
        return true;
    }();
    (void)done;
}

namespace quill {

namespace {

// URLs use the qrc: scheme, while QFile checks the same files under the ":/help/" prefix.
const QString kBase = QStringLiteral("qrc:/help/");
const QString kStart = QStringLiteral("index.html");

// Topic (normalised) -> page. The first group are the topics the windows pass; the second
// are pages reached from the contents, named here so a window can open them too.
const QHash<QString, QString> &TopicTable()
{
    // Keys must already be in Normalise's form (lower case, "/" separators, underscores, no
    // leading "/" or extension), or no topic can match them.
    static const QHash<QString, QString> table = {
        {QStringLiteral(""), kStart},
        {QStringLiteral("admin/charity_details"), QStringLiteral("charity_details.html")},
        {QStringLiteral("admin/funds"), QStringLiteral("funds.html")},
        {QStringLiteral("admin/backup_and_restore"), QStringLiteral("backup_restore.html")},
        {QStringLiteral("donors/donor_form"), QStringLiteral("donor_form.html")},
        {QStringLiteral("donations/entering_one-off_donations"), QStringLiteral("one_off.html")},
        {QStringLiteral("admin/tax_reclaim_form"), QStringLiteral("tax_claim.html")},
        {QStringLiteral("admin/sending_a_claim_online"), QStringLiteral("claim_online.html")},
        {QStringLiteral("admin/online_claim"), QStringLiteral("online_claim.html")},
        {QStringLiteral("admin/cleanup_tax"), QStringLiteral("cleanup_tax.html")},
        {QStringLiteral("donations/aggregated_small_donations"), QStringLiteral("small_donations.html")},
        {QStringLiteral("donations/view_aggregated_donations"), QStringLiteral("view_small_donations.html")},
        {QStringLiteral("donations/regular_donations_form"), QStringLiteral("regular_donations.html")},
        {QStringLiteral("donations/setup_regular_donations"), QStringLiteral("regular_setup.html")},
        {QStringLiteral("donations/amend_regular_donation_form"), QStringLiteral("amend_regular.html")},
        {QStringLiteral("donations/donations_form"), QStringLiteral("donations_form.html")},
        {QStringLiteral("donations/amend_donation_form"), QStringLiteral("amend_donation.html")},
        {QStringLiteral("donations/collections"), QStringLiteral("collections.html")},
        {QStringLiteral("admin/top-up_settings"), QStringLiteral("topup_settings.html")},

        {QStringLiteral("main_window"), QStringLiteral("main_window.html")},
        {QStringLiteral("admin/options"), QStringLiteral("options.html")},
        {QStringLiteral("admin/update_database"), QStringLiteral("update_database.html")},
        {QStringLiteral("admin/export_register"), QStringLiteral("export_register.html")},
        {QStringLiteral("donors/find_donor"), QStringLiteral("find_donor.html")},
        {QStringLiteral("admin/tax_rates"), QStringLiteral("tax_rates.html")},
        {QStringLiteral("admin/tax_status"), QStringLiteral("tax_status.html")},
        {QStringLiteral("admin/old_tax_claims"), QStringLiteral("claim_history.html")},
        {QStringLiteral("donations/acknowledge_donations"), QStringLiteral("acknowledge.html")},
        {QStringLiteral("admin/annual_statements"), QStringLiteral("statements.html")},
        {QStringLiteral("donations/view_donations"), QStringLiteral("view_donations.html")},
    };
    return table;
}

QString Normalise(const QString &topic)
{
    // Example: " \Donors\Donor Form.htm" is trimmed and lowered, its backslashes become "/", the
    // blank "_", the leading "/" goes and the extension is cut, giving "donors/donor_form".
    QString t = topic.trimmed().toLower();
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    t.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Every leading slash goes, so "//admin/funds" still matches.
    while (t.startsWith(QLatin1Char('/')))
        t.remove(0, 1);
    for (const QString &ext : {QStringLiteral(".html"), QStringLiteral(".htm")}) {
        if (t.endsWith(ext)) {
            t.chop(ext.size());
            // Only one extension is cut: "a.htm.html" becomes "a.htm".
            break;
        }
    }
    return t;
}

QUrl PageUrl(const QString &file)
{
    return QUrl(kBase + file);
}

bool PageExists(const QString &file)
{
    // Registration has to come before the lookup, or no resource file is found.
    InitHelpResources();
    return QFile::exists(QStringLiteral(":/help/") + file);
}

} // namespace

QUrl HelpStartPage()
{
    InitHelpResources();
    return PageUrl(kStart);
}

HelpPage HelpPageForTopic(const QString &topic)
{
    const auto it = TopicTable().constFind(Normalise(topic));
    // A topic in the table whose file is not among the resources is treated as a topic without a
    // page.
    if (it == TopicTable().constEnd() || !PageExists(*it))
        return {HelpStartPage(), false};
    return {PageUrl(*it), true};
}

QList<QUrl> HelpPages()
{
    // Files come from the table alone, so a page missing from the resources is still listed;
    // duplicates go and the rest are sorted by file name, not kept in table order.
    QStringList files = TopicTable().values();
    files.removeDuplicates();
    files.sort();
    QList<QUrl> urls;
    for (const QString &f : files)
        urls << PageUrl(f);
    return urls;
}

} // namespace quill
