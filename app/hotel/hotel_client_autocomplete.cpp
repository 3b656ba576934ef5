/*
 * Turns what is typed in a client name field into a floating list of known clients and hands the
 * chosen record back through a callback. An edit reaches actualiser, which asks suggestionsClients
 * for matches, refills the list and has placer position it. The field's key and focus events pass
 * through eventFilter, which moves the highlight, picks a row or hides the list. Mouse and
 * keyboard choices both end in choisir. The object is a child of the field, so it lives no longer
 * than the field does.
 */
#include "hotel/hotel_client_autocomplete.h"
#include "components/icone.h"
#include "hotel/hotel_clients.h"
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>

namespace zolt {

HotelClientAutocomplete::HotelClientAutocomplete(QLineEdit* champ, Lignes connus, Choix choisi)
    : QObject(champ), _champ(champ), _connus(std::move(connus)), _choisi(std::move(choisi))
{
    // textEdited fires for user input only, so text set by the program does not open the list.
    connect(champ, &QLineEdit::textEdited, this, &HotelClientAutocomplete::actualiser);
    champ->installEventFilter(this);
}

QListWidget* HotelClientAutocomplete::liste() const { return _liste; }

bool HotelClientAutocomplete::listeVisible() const { return _liste && _liste->isVisible(); }

void HotelClientAutocomplete::fermer()
{
    if (_liste) _liste->hide();
}

void HotelClientAutocomplete::actualiser(const QString& texte)
{
    if (_enChoix) return;
    const Lignes trouves = hotel::suggestionsClients(_connus, texte);
    if (trouves.isEmpty()) {
        fermer();
        return;
    }
    if (!_liste) {
        // A raised panel inside the dialog's window, so that typing keeps the focus in the field.
        _liste = new QListWidget(_champ->window());
        _liste->setObjectName(QStringLiteral("suggestionsClients"));
        // Without focus of its own, the list can be clicked while the field stays focused;
        // otherwise the FocusOut branch of eventFilter would hide it before the click landed.
        _liste->setFocusPolicy(Qt::NoFocus);
        _liste->setStyleSheet(QStringLiteral("QListWidget{background:white;border:1px solid #BDBDBD;border-radius:6px;}"
                                             "QListWidget::item{padding:4px;}"));
        connect(_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { choisir(_liste->row(it)); });
    }
    _liste->clear();
    for (const QVariantMap& c : trouves) {
        const QStringList details = [&] {
            QStringList d;
            for (const char* cle : {"tel", "societe"}) {
                const QString v = c.value(QString::fromLatin1(cle)).toString();
                if (!v.isEmpty()) d << v;
            }
            return d;
        }();
        QString texteLigne = c.value(QStringLiteral("nom")).toString();
        if (!details.isEmpty()) texteLigne += QLatin1Char('\n') + details.join(QStringLiteral(" · "));
        auto* it = new QListWidgetItem(texteLigne, _liste);
        it->setData(Qt::UserRole, c);
        poserIcone(it, QStringLiteral("person"));
    }
    placer();
    _liste->show();
    _liste->raise();
}

void HotelClientAutocomplete::placer()
{
    QWidget* fenetre = _champ->window();
    const QPoint bas = _champ->mapTo(fenetre, QPoint(0, _champ->height()));
    // The width starts between 200 and 420 pixels: a 150 pixel field gives 200, a 600 pixel one
    // 420.
    const int largeur = std::min(420, std::max(_champ->width(), 200));
    int hauteur = 8;
    for (int i = 0; i < _liste->count(); ++i) hauteur += _liste->sizeHintForRow(i);
    hauteur = std::min(240, hauteur);
    // Above the field when the window has no room below it.
    const int y = bas.y() + hauteur <= fenetre->height() ? bas.y() : std::max(0, bas.y() - _champ->height() - hauteur);
    _liste->setGeometry(bas.x(), y, std::min(largeur, fenetre->width() - bas.x()), hauteur);
}

void HotelClientAutocomplete::choisir(int rang)
{
    if (!_liste || rang < 0 || rang >= _liste->count()) return;
    const QVariantMap client = _liste->item(rang)->data(Qt::UserRole).toMap();
    fermer();
    _enChoix = true;
    _champ->setText(hotel::affichageClient(client));
    _enChoix = false;
    if (_choisi) _choisi(client);
}

bool HotelClientAutocomplete::eventFilter(QObject* objet, QEvent* e)
{
    if (objet == _champ && listeVisible()) {
        if (e->type() == QEvent::FocusOut) fermer();
        else if (e->type() == QEvent::KeyPress) {
            const int touche = static_cast<QKeyEvent*>(e)->key();
            if (touche == Qt::Key_Escape) {
                fermer();
                return true;
            }
            if (touche == Qt::Key_Down || touche == Qt::Key_Up) {
                const int n = _liste->count();
                // Wraps at both ends, and n is above zero because an empty match hides the list.
                // With three rows and none current (-1), Down gives 0 and Up gives (-1 + 3) % 3 =
                // 2; from row 0, Up gives (0 + 2) % 3 = 2.
                const int r = (_liste->currentRow() + (touche == Qt::Key_Down ? 1 : n - 1 + (_liste->currentRow() < 0 ? 1 : 0))) % n;
                _liste->setCurrentRow(r);
                return true;
            }
            // With no row highlighted, Enter is left to the field and its dialog.
            if ((touche == Qt::Key_Return || touche == Qt::Key_Enter) && _liste->currentRow() >= 0) {
                choisir(_liste->currentRow());
                return true;
            }
        }
    }
    return QObject::eventFilter(objet, e);
}
}
