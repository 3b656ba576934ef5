#include "components/feuille_bas.h"
#include "components/navigateur.h"
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTextDocumentFragment>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace zolt {

FeuilleBas::FeuilleBas(QWidget* ecran, double fraction, const QString& nom)
    : QWidget(ecran->window()), _fraction(fraction)
{
    // The object name is for tests; a screen reader hears the sheet's title (see ouvrir()).
    setObjectName(nom);
    setFocusPolicy(Qt::StrongFocus);
    _panneau = new QFrame(this);
    _panneau->setObjectName(QStringLiteral("panneauFeuille"));
    _panneau->setAutoFillBackground(true);
    _panneau->setStyleSheet(QStringLiteral("QFrame#panneauFeuille{background:palette(window);border-top-left-radius:22px;border-top-right-radius:22px;}"));
    parentWidget()->installEventFilter(this);
    hide();
}

QListWidget* FeuilleBas::listeTitree(const QString& titre, const QString& nomListe)
{
    auto* l = new QVBoxLayout(_panneau);
    auto* poignee = new QFrame(_panneau);
    poignee->setFixedSize(42, 4);
    poignee->setStyleSheet(QStringLiteral("background:#D0D0D0;border-radius:2px;"));
    l->addWidget(poignee, 0, Qt::AlignHCenter);
    auto* t = new QLabel(titre, _panneau);
    t->setObjectName(QStringLiteral("titreFeuille"));
    t->setStyleSheet(QStringLiteral("font-size:17px;font-weight:bold;"));
    l->addWidget(t);
    auto* liste = new QListWidget(_panneau);
    liste->setObjectName(nomListe);
    liste->setAccessibleName(titre);
    l->addWidget(liste, 1);
    return liste;
}

void FeuilleBas::setFraction(double f)
{
    _fraction = f;
    placer();
}

namespace {
// The words a label shows; nothing for a label that shows only an icon.
QString texteSimple(const QLabel* l)
{
    const QString t = (Qt::mightBeRichText(l->text()) ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text()).simplified();
    return std::any_of(t.begin(), t.end(), [](QChar c) { return c.isLetterOrNumber(); }) ? t : QString();
}
}

QString FeuilleBas::titreMontre() const
{
    // Its title label, whatever the sheet calls it ("titre…"), shown within the panel.
    if (auto* t = _panneau->findChild<QLabel*>(QStringLiteral("titreFeuille")); t && t->isVisibleTo(_panneau) && !texteSimple(t).isEmpty())
        return texteSimple(t);
    if (const QString t = titreAffiche(_panneau); !t.isEmpty()) return t;
    // A sheet with no label so named opens on its heading: the first label that says something.
    for (const QLabel* l : _panneau->findChildren<QLabel*>())
        if (l->isVisibleTo(_panneau) && l->buddy() == nullptr)
            if (const QString t = texteSimple(l); !t.isEmpty()) return t;
    return {};
}

void FeuilleBas::ouvrir()
{
    // Named, unless its screen named it, by the title it shows.
    if (accessibleName().isEmpty() || accessibleName() == objectName()) setAccessibleName(titreMontre());
    placer();
    show();
    raise();
    _panneau->setFocus();
}

void FeuilleBas::fermer()
{
    if (_fermee) return;
    _fermee = true;
    hide();
    emit fermee();
    // Deleted on a later turn, so that whoever awaits the signal resumes first.
    QTimer::singleShot(0, this, [this] { deleteLater(); });
}

QCoro::Task<> FeuilleBas::attendreFermeture(FeuilleBas* feuille)
{
    QPointer<FeuilleBas> garde(feuille);
    if (!garde || garde->estFermee()) co_return;
    co_await qCoro(feuille, &FeuilleBas::fermee);
}

void FeuilleBas::placer()
{
    QWidget* f = parentWidget();
    if (!f) return;
    setGeometry(f->rect());
    placerPanneau(f->size());
}

void FeuilleBas::placerPanneau(const QSize& fenetre)
{
    const int h = int(fenetre.height() * _fraction);
    _panneau->setGeometry(0, fenetre.height() - h, fenetre.width(), h);
}

bool FeuilleBas::eventFilter(QObject* o, QEvent* e)
{
    if (o == parentWidget() && e->type() == QEvent::Resize) placer();
    return QWidget::eventFilter(o, e);
}

void FeuilleBas::mousePressEvent(QMouseEvent* e)
{
    if (!_panneau->geometry().contains(e->position().toPoint())) fermer();
}

void FeuilleBas::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        fermer();
        return;
    }
    QWidget::keyPressEvent(e);
}

void FeuilleBas::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}
}
