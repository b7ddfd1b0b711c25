#!/usr/bin/env bash
# Runs refine on the bundled example. The example files are copied into a
# scratch folder under the build tree first, so that what the run writes
# (numbered and refined rule files) never lands in the source tree.
set -euo pipefail
bin=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(dirname "$bin")/demo
rm -rf "$work"
mkdir -p "$work"
cp -r "$here"/example/. "$work"/
cd "$work"
# The logs are pre-processed by the stand-in script unless another is named.
export REFINE_PREPROCESS_SCRIPT="${REFINE_PREPROCESS_SCRIPT:-$here/../tools/PreProcessLogFiles.pl}"
echo "== refine, working in $work (whole transcript in refine-run.txt)"
set -x
"$bin/refine" -d 1 -g grammar.trf -l lexicon.trf -i init.txt >refine-run.txt
{ set +x; } 2>/dev/null
sed -n '1,/^done!$/p' refine-run.txt
echo "== numbered copies written by the rule-file phase"
for f in grammar-ID.trf lexicon-ID.trf; do
  echo "-- $f: $(grep -c '^{' "$f") numbered rules; first lines:"
  head -n 12 "$f"
done

echo "== refinement run over the logs of the directories in dirs.txt"
echo "-- gathering: each log, the translation the engine gives, the corrected translation"
grep -E '^(MAIN::Adding from directory|File : |TL is one of|No alternative|CTLS is:)' refine-run.txt
echo "-- loop: is the corrected translation produced, and what each refinement achieved"
grep -E '^(MAIN::CI.s CTL|MAIN::pDavu->TLInLattice|Clue Words|Refinement |Moving to )' refine-run.txt
echo "-- refined rule files written beside the given ones:"
ls -- *-REFINED-*.trf 2>/dev/null || echo "(none)"

echo "== refinements: the case each action took and the engine's answer after reloading"
grep -E '^(MAIN::CI.s CTL|Action type = |Postulating New Feature|The triggering feature|Refinement |Moving to |breaking out|DEBUG: )' refine-run.txt ||
  true
# The last refined file of each kind holds every refinement of the run.
latest() { ls -- "$1"-REFINED-*.trf 2>/dev/null | sort -t- -k3 -n | tail -n 1; }
for kind in grammar lexicon; do
  last=$(latest "$kind")
  [ -n "$last" ] || continue
  echo "== $kind: what the run changed ($kind-ID.trf against $last)"
  diff -u "$kind-ID.trf" "$last" || true
done

echo
echo "== transfer-engine: the example grammar and lexicon translating by hand"
printf 'loadgra grammar.trf\nloadgra lexicon.trf\n' > shell-init.txt
cat > shell-session.txt <<'SESSION'
trans the old man lives in the small house
trans the black cats eat
trans she reads the red books
trans the dog sleeps well in the house
parse the dog sleeps
SESSION
echo "-- commands (shell-session.txt):"
cat shell-session.txt
echo "-- transfer-engine shell-init.txt < shell-session.txt (diagnostics hidden):"
"$bin/transfer-engine" shell-init.txt < shell-session.txt 2>/dev/null

echo
echo "== en-es pair: English prose translated into Spanish"
echo "   (examples/en-es/translate: starts both morphology servers, segments the"
echo "   text, runs the engine with the pair's grammar and the lexicon built from"
echo "   the bilingual dictionary, and puts the punctuation back)"
faq="$here/../../shared/data/en-sentences.txt"
if [ -x "$bin/morph-server" ] && [ -r "$bin/../en-es/lexicon.trf" ]; then
  export REFINE_BIN_DIR="$bin" PAIR_LEXICON="$bin/../en-es/lexicon.trf"
  echo "-- examples/en-es/sample.txt:"
  cat "$here/en-es/sample.txt"
  echo "-- translated:"
  "$here/en-es/translate" "$here/en-es/sample.txt"
  if [ -r "$faq" ]; then
    # A few short sentences of the Debian FAQ, one per line.
    grep -m 8 -E '^[A-Z][a-z]+( [A-Za-z]+){3,9}[.?]$' "$faq" > en-faq.txt || true
    echo "-- a few FAQ sentences ($faq):"
    cat en-faq.txt
    echo "-- translated:"
    "$here/en-es/translate" --lines en-faq.txt
  fi
else
  echo "(morph-server or the en-es lexicon is missing: run make build)"
fi
