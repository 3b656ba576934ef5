#include "components/annonce.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QTextDocumentFragment>

namespace zolt {
namespace {

const char* const proprieteAnnonce = "zoltAnnonce";

// A notification whose name is what the label paints (rich text as its words): the reader
// speaks it as it shows, and reads it again on a walk of the window.
class LigneAnnoncee : public QAccessibleWidget {
public:
    explicit LigneAnnoncee(QLabel* l) : QAccessibleWidget(l, QAccessible::Notification) {}
    QString text(QAccessible::Text t) const override
    {
        auto* l = static_cast<QLabel*>(widget());
        if (t != QAccessible::Name) return QAccessibleWidget::text(t);
        if (!l->accessibleName().isEmpty()) return l->accessibleName();
        return Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
    }
};

QAccessibleInterface* fabriqueAnnonces(const QString& classe, QObject* o)
{
    // Qt gives a plain QFrame (a card, a row, a group of fields) the role "border", which the
    // bridge sends as "frame", a window's role: Orca takes the card for the window, finds it
    // inactive and drops every focus change inside it, so a row's buttons, a card or a combo
    // box in a card is reached in silence. A frame is a plain container, as a QWidget is.
    if (classe == QLatin1String("QFrame") && o->isWidgetType()) return new QAccessibleWidget(static_cast<QWidget*>(o), QAccessible::Client);
    auto* l = qobject_cast<QLabel*>(o);
    return l && l->property(proprieteAnnonce).toBool() ? new LigneAnnoncee(l) : nullptr;
}
}

void installerAnnonces()
{
    static const bool installee = [] {
        QAccessible::installFactory(fabriqueAnnonces);
        return true;
    }();
    Q_UNUSED(installee);
}

void rendreAnnonce(QLabel* ligne)
{
    installerAnnonces();
    ligne->setProperty(proprieteAnnonce, true);
    // Its interface may be made already, as a label's (setting its text or its name as it was
    // built tells the bridge, which asks for it): made again, it is the notification.
    if (QAccessibleInterface* i = QAccessible::queryAccessibleInterface(ligne); i && i->role() != QAccessible::Notification)
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(i));
}

void annoncer(QLabel* ligne)
{
    if (!ligne || !ligne->isVisible() || !QAccessible::isActive()) return;
    // What the bridge sends for a label that shows: the reader asks for its name and speaks it.
    QAccessibleEvent montre(ligne, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&montre);
}
}
