#include "engine/online/OnlineSettings.h"
#include "engine/core/Database.h"
#include "engine/core/Settings.h"

namespace quill {

OnlineSettings LoadOnlineSettings(Database &db)
{
    OnlineSettings s;
    s.officialTitle = GetParameter(db, OnlineParam::OfficialTitle);
    s.officialFirstName = GetParameter(db, OnlineParam::OfficialFirstName);
    s.officialLastName = GetParameter(db, OnlineParam::OfficialLastName);
    s.officialPostcode = GetParameter(db, OnlineParam::OfficialPostcode);
    s.officialOverseas = GetParameter(db, OnlineParam::OfficialOverseas) == QLatin1String("yes");
    s.officialPhone = GetParameter(db, OnlineParam::OfficialPhone);
    s.regulator = GetParameter(db, OnlineParam::Regulator);
    s.regulatorNumber = GetParameter(db, OnlineParam::RegulatorNumber);
    s.vendorId = GetParameter(db, OnlineParam::VendorId);
    s.productName = GetParameter(db, OnlineParam::ProductName);
    s.testEndPoint = GetParameter(db, OnlineParam::TestEndPoint);
    s.liveEndPoint = GetParameter(db, OnlineParam::LiveEndPoint);
    s.testMessage = GetParameter(db, OnlineParam::TestMessage) != QLatin1String("no");
    s.schemaFolder = GetParameter(db, OnlineParam::SchemaFolder);
    return s;
}

void StoreOnlineSettings(Database &db, const OnlineSettings &s)
{
    Transaction t(db);
    SetParameter(db, OnlineParam::OfficialTitle, s.officialTitle);
    SetParameter(db, OnlineParam::OfficialFirstName, s.officialFirstName);
    SetParameter(db, OnlineParam::OfficialLastName, s.officialLastName);
    SetParameter(db, OnlineParam::OfficialPostcode, s.officialPostcode);
    SetParameter(db, OnlineParam::OfficialOverseas, s.officialOverseas ? QStringLiteral("yes") : QStringLiteral("no"));
    SetParameter(db, OnlineParam::OfficialPhone, s.officialPhone);
    SetParameter(db, OnlineParam::Regulator, s.regulator);
    SetParameter(db, OnlineParam::RegulatorNumber, s.regulatorNumber);
    SetParameter(db, OnlineParam::VendorId, s.vendorId);
    SetParameter(db, OnlineParam::ProductName, s.productName);
    SetParameter(db, OnlineParam::TestEndPoint, s.testEndPoint);
    SetParameter(db, OnlineParam::LiveEndPoint, s.liveEndPoint);
    SetParameter(db, OnlineParam::TestMessage, s.testMessage ? QStringLiteral("yes") : QStringLiteral("no"));
    SetParameter(db, OnlineParam::SchemaFolder, s.schemaFolder);
    t.commit();
}

} // namespace quill
