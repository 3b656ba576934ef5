// The parents' space and the school's communiqué publisher declare their screens apart from
// the school's own, under the names the help sheet, the routing, the menus and the dashboard open.
#include "components/registre_ecrans.h"
#include "ecole/communiques_ecole_screen.h"
#include "ecole/parent_apprenants_screen.h"
#include "ecole/parent_dashboard.h"
#include "ecole/parent_communiques_screen.h"
#include "ecole/parent_enfant_screen.h"
#include "ecole/parent_parcours_screen.h"
#include "ecole/parent_profil_screen.h"
#include "ecole/parent_recus_screen.h"

namespace zolt {
namespace {
QString argumentParent(const QVariantMap& a, const char* cle) { return a.value(QString::fromLatin1(cle)).toString(); }

const EcransDuDomaine ecransEspaceParent{
    ecran<CommuniquesEcoleScreen>("CommuniquesEcoleScreen"),
    // "telephone": the parent's number, as signed in.
    {QStringLiteral("ParentDashboard"), [](const QVariantMap& a) -> QWidget* { return new ParentDashboard(argumentParent(a, "telephone")); }},
    // "telephone" or "email", as typed in the parents' tab.
    {QStringLiteral("ParentApprenantsScreen"),
     [](const QVariantMap& a) -> QWidget* { return new ParentApprenantsScreen(argumentParent(a, "telephone"), argumentParent(a, "email")); }},
    // "telephone", "idm", "ecole" and the child record "enfant", as the dashboard hands them.
    {QStringLiteral("ParentEnfantScreen"),
     [](const QVariantMap& a) -> QWidget* {
         return new ParentEnfantScreen(argumentParent(a, "telephone"), argumentParent(a, "idm"), argumentParent(a, "ecole"),
                                       a.value(QStringLiteral("enfant")).toMap());
     }},
    // "telephone", "idm" and the child record "enfant", as the child page hands them.
    {QStringLiteral("ParentRecusScreen"),
     [](const QVariantMap& a) -> QWidget* {
         return new ParentRecusScreen(argumentParent(a, "telephone"), argumentParent(a, "idm"), a.value(QStringLiteral("enfant")).toMap());
     }},
    // "telephone", "idm", the school's name "ecole" and the child record "enfant", as the child page hands them.
    {QStringLiteral("ParentParcoursScreen"),
     [](const QVariantMap& a) -> QWidget* {
         return new ParentParcoursScreen(argumentParent(a, "telephone"), argumentParent(a, "idm"), argumentParent(a, "ecole"),
                                         a.value(QStringLiteral("enfant")).toMap());
     }},
    {QStringLiteral("ParentProfilScreen"), [](const QVariantMap& a) -> QWidget* { return new ParentProfilScreen(argumentParent(a, "telephone")); }},
    // "telephone", the school's "idm" and its name "ecole".
    {QStringLiteral("ParentCommuniquesScreen"),
     [](const QVariantMap& a) -> QWidget* {
         return new ParentCommuniquesScreen(argumentParent(a, "telephone"), argumentParent(a, "idm"), argumentParent(a, "ecole"));
     }},
};
}
}
