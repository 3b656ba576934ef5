#pragma once

namespace demo {
class ServeurDemo;
struct Requete;
struct Reponse;

// The restaurant till's script itself, for a test that wraps one of its actions (an answer
// lost after the sale was stored).
Reponse repondreCaisseResto(const Requete& r, ServeurDemo& s);
}
