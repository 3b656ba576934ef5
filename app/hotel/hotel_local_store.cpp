#include "hotel/hotel_local_store.h"
#include "hotel/hotel_tarification.h"

namespace zolt::hotel {

HotelLocalStore::HotelLocalStore(Transaction& t, QString idm, QString idSuc) : _t(t), _idm(std::move(idm)), _idSuc(std::move(idSuc)) {}

QVariantMap HotelLocalStore::config()
{
    const Lignes l = _t.rawQuery(QStringLiteral("SELECT * FROM hotel_config WHERE idm=? AND status='0' ORDER BY id DESC LIMIT 1"), {_idm});
    return l.isEmpty() ? QVariantMap() : l.first();
}

Lignes HotelLocalStore::chambres()
{
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_chambres WHERE idm=? AND id_suc=? AND status='0' ORDER BY numero COLLATE NOCASE"),
                       {_idm, _idSuc});
}

Lignes HotelLocalStore::tarifs()
{
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_tarifs WHERE idm=? AND id_suc=? AND status='0' ORDER BY libelle COLLATE NOCASE"),
                       {_idm, _idSuc});
}

Lignes HotelLocalStore::reservations()
{
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_reservations WHERE idm=? AND id_suc=? AND status='0' AND statut='reservee' "
                                      "ORDER BY date_debut DESC"),
                       {_idm, _idSuc});
}

Lignes HotelLocalStore::sejours(const QString& statut)
{
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_sejours WHERE idm=? AND id_suc=? AND status='0' AND statut=? "
                                      "ORDER BY date_entree DESC"),
                       {_idm, _idSuc, statut});
}

Lignes HotelLocalStore::consommations(const QString& sejourIu)
{
    const qint64 id = idLocal(QStringLiteral("hotel_sejours"), sejourIu);
    return _t.rawQuery(QStringLiteral("SELECT * FROM hotel_consommations WHERE idm=? AND id_suc=? AND id_sejour=? AND status='0' "
                                      "ORDER BY date_conso DESC, id DESC"),
                       {_idm, _idSuc, id});
}

void HotelLocalStore::enregistrer(const QString& table, const QVariantMap& record)
{
    const qint64 id = idLocal(table, record.value(QStringLiteral("iu")).toString());
    if (id > 0) _t.update(table, record, QStringLiteral("id=?"), {id});
    else _t.insert(table, record, Conflit::Remplacer);
}

void HotelLocalStore::inserer(const QString& table, const QVariantMap& record) { _t.insert(table, record, Conflit::Remplacer); }

bool HotelLocalStore::supprimer(const QString& table, const QString& iu)
{
    return _t.execute(QStringLiteral("UPDATE %1 SET status='1', etat='no' WHERE iu=? AND idm=?").arg(table), {iu, _idm}) > 0;
}

bool HotelLocalStore::statutChambre(const QString& iu, const QString& statut)
{
    return _t.execute(QStringLiteral("UPDATE hotel_chambres SET statut=?, etat='no' WHERE iu=? AND idm=?"), {statut, iu, _idm}) > 0;
}

bool HotelLocalStore::statutReservation(const QString& iu, const QString& statut)
{
    return _t.execute(QStringLiteral("UPDATE hotel_reservations SET statut=?, etat='no' WHERE iu=? AND idm=?"), {statut, iu, _idm}) > 0;
}

bool HotelLocalStore::cloturerSejour(const QString& iu, const QDateTime& sortie, double unites, double remise)
{
    return _t.execute(QStringLiteral("UPDATE hotel_sejours SET date_sortie_reelle=?, nb_unites=?, remise=?, statut='cloture', etat='no' "
                                     "WHERE iu=? AND idm=? AND statut='en_cours'"),
                      {ecrireInstant(sortie), unites, remise, iu, _idm})
           > 0;
}

bool HotelLocalStore::annulerSejour(const QString& iu)
{
    return _t.execute(QStringLiteral("UPDATE hotel_sejours SET statut='annule', etat='no' WHERE iu=? AND idm=? AND statut='en_cours'"),
                      {iu, _idm})
           > 0;
}

QString HotelLocalStore::conflit(const QString& numero, const QDateTime& debut, const QDateTime& fin, const QString& exclureReservationIu)
{
    return conflitDansListes(reservations(), sejours(QStringLiteral("en_cours")), numero, debut, fin, exclureReservationIu);
}

qint64 HotelLocalStore::idLocal(const QString& table, const QString& iu)
{
    const Lignes l = _t.rawQuery(QStringLiteral("SELECT id FROM %1 WHERE idm=? AND iu=? LIMIT 1").arg(table), {_idm, iu});
    return l.isEmpty() ? 0 : l.first().value(QStringLiteral("id")).toLongLong();
}

void HotelLocalStore::retirerAcompte(const QString& reservationIu)
{
    _t.execute(QStringLiteral("UPDATE ventes SET status='1', etat='no' WHERE facture=? AND idm=? AND nature='ACOMPTE HOTEL' AND status='0'"),
               {reservationIu, _idm});
    _t.execute(QStringLiteral("UPDATE hotel_reservations SET acompte=0, etat='no' WHERE iu=? AND idm=?"), {reservationIu, _idm});
}

bool HotelLocalStore::numeroFacturePris(const QString& numero)
{
    return !_t.rawQuery(QStringLiteral("SELECT 1 FROM hotel_factures WHERE idm=? AND id_suc=? AND numero=? LIMIT 1"), {_idm, _idSuc, numero})
                .isEmpty();
}
}
