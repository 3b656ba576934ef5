#!/bin/sh
# Refuses a reading of the calendar or the time of day that bypasses the program's clock: tests
# set that clock, and a reading behind its back makes a case pass or fail with the day it runs.
# Elapsed time goes through QElapsedTimer (or a steady clock), which this leaves alone; comments
# are skipped. Run from the source tree's root; prints each offending line and fails on any.
# Usage: lectures_calendrier.sh [folder...] (default: app host serveur-demo)
[ "$#" -gt 0 ] || set -- app host serveur-demo
find "$@" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.mm' \) ! -path 'app/plateforme/horloge.cpp' -print |
  sort | xargs perl -e '
    my $motif = qr{
        \bQDate::currentDate\b | \bQDateTime::current(?:DateTime|DateTimeUtc|MSecsSinceEpoch|SecsSinceEpoch)\b
      | \bQTime::currentTime\b | \bsystem_clock\b | \bstd::time\s*\( | (?<![\w:.>])time\s*\(\s*(?:nullptr|NULL|0)\s*\)
      | \b(?:localtime|gmtime)(?:_r)?\s*\( | \bgettimeofday\s*\( | \bCLOCK_REALTIME\b
      | \x27now\x27 | (?<!DEFAULT\s)\bCURRENT_(?:TIMESTAMP|DATE|TIME)\b
    }x;
    my $fautes = 0;
    for my $f (@ARGV) {
        open(my $h, "<", $f) or die "$f: $!\n";
        my $bloc = 0;
        while (my $l = <$h>) {
            # The line without its comments; string literals stay (SQL lives in them), and a
            # comment mark inside one ("image/*", "http://") is no comment.
            my $code = "";
            pos($l) = 0;
            while (pos($l) < length($l)) {
                if ($bloc) {
                    if ($l =~ m{\G.*?\*/}gcs) { $bloc = 0 } else { last }
                } elsif ($l =~ m{\G("(?:\\.|[^"\\])*"?)}gc) { $code .= $1 }
                elsif ($l =~ m{\G//}gc) { last }
                elsif ($l =~ m{\G/\*}gc) { $bloc = 1 }
                elsif ($l =~ m{\G([^"/]+|/)}gc) { $code .= $1 }
            }
            if ($code =~ $motif) { print "$f:$.: $l"; $fautes++ }
        }
        close $h;
    }
    if ($fautes) {
        print STDERR "$fautes lecture(s) directe(s) du calendrier : passez par zolt::Horloge (ou QElapsedTimer pour une durée)\n";
        exit 1;
    }
'
