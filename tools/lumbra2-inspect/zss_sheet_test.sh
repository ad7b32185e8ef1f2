#!/usr/bin/env bash
# lumbra2-inspect zss parse|selector|match|resolve: sheets, selectors,
# matching and var() resolution, with the exact printed forms.
tool="$1"
. "$(dirname "$0")/testlib.sh"

check_stdin parse-nested 0 'rule 0 ".card > .title" Complex(.card Child .title) 0,2,0
  color Color(255,0,0,255)
  opacity Number(0.5)
var --gap Length(4,px)
var --z String("a b")
keyframes fade
  step 0
    opacity Number(0)
  step 0.5
    margin String("4px 8px")
    opacity Number(1)' ':root { --z: a b; --gap: 4px }
.card { > .title { opacity: 0.5; color: red } }
@keyframes fade { 50% { opacity: 1; margin: 4px 8px } from { opacity: 0 } }' -- "$tool" zss parse

check_stdin parse-warnings 1 'rule 0 ".y" Class(y) 0,1,0
  margin-bottom Length(8,px)
  margin-left Length(8,px)
  margin-right Length(8,px)
  margin-top Length(8,px)
warning 1 UnexpectedToken("Expected '"':'"', got Some('"'r'"')", 1)
warning 3 UnclosedBlock(".x", 3)' '.a { color red } .y { margin: 8px }

.x { color: red' -- "$tool" zss parse
check_stdin parse-empty 0 '' ' /* nothing */ ' -- "$tool" zss parse

check selector-complex 0 "Complex(.card Child .title) 0,2,0" -- "$tool" zss selector '.card > .title'
check selector-class-pseudo 0 "ClassPseudo(a, hover) 0,2,0" -- "$tool" zss selector '.a:hover'
check selector-type-pseudo 0 "TypePseudo(Button, hover) 0,1,1" -- "$tool" zss selector 'Button:hover'
check selector-universal 0 "Universal 0,0,0" -- "$tool" zss selector '*:focus'
check selector-id 0 "Id(x) 1,0,0" -- "$tool" zss selector '#x'
check selector-compound 0 "Complex({Button#x.a.b}) 1,2,1" -- "$tool" zss selector 'Button#x.a.b'
check selector-star-type 0 "Complex(* Descendant Button) 0,0,1" -- "$tool" zss selector '*Button'
check selector-list 0 "List(.a :hover | Button GeneralSibling) 0,2,0" -- "$tool" zss selector '.a:hover, Button ~'
check selector-leading 0 "Complex(^Child .a Descendant .b) 0,2,0" -- "$tool" zss selector "> .a .b"
check selector-invalid 1 'InvalidSelector(". b", 1)' -- "$tool" zss selector 'a, . b'
check selector-empty 1 'EmptySelector(1)' -- "$tool" zss selector ' , '

tree='Window
  Panel.card
    Label.title
    Button.primary
      -
      Label.label
  .card'
check_stdin match-child 0 '3' "$tree" -- "$tool" zss match '.card > .title'
check_stdin match-descendant 0 '3
6' "$tree" -- "$tool" zss match '.card Label'
check_stdin match-universal 0 '1
2
3
4
5
6
7' "$tree" -- "$tool" zss match '*'
check_stdin match-sibling 0 '4
7' "$tree" -- "$tool" zss match '.title + Button, Window > Panel ~ *'
check_stdin match-id 0 'none' "$tree" -- "$tool" zss match '#x'
check_stdin match-type-id 0 '4' "$tree" -- "$tool" zss match 'Button#x'
check_stdin match-bad-indent 1 '' 'A
   B' -- "$tool" zss match 'A'

sheet=':root { --a: var(--b); --b: 4px; --c: var(--d); --d: var(--c); --p: #3B82F680 }'
check_stdin resolve-chain 0 'Length(4,px)' "$sheet" -- "$tool" zss resolve 'var(--a)'
check_stdin resolve-missing 0 'String("1px  solid")' "$sheet" -- "$tool" zss resolve '1px var(--nope) solid'
check_stdin resolve-color 0 'String("1px solid #3b82f6")' "$sheet" -- "$tool" zss resolve '1px solid var(--p)'
check_stdin resolve-cycle 0 'Empty' "$sheet" -- "$tool" zss resolve 'var(--c)'
check_stdin resolve-unclosed 0 'String("1px var(--a")' "$sheet" -- "$tool" zss resolve '1px var(--a'
check_stdin resolve-warning 1 'warning 1 UnclosedBlock("root", 1)
Length(2,px)' ':root { --b: 2px' -- "$tool" zss resolve 'var(--b)'
check_stdin resolve-bad-value 1 'InvalidValue("var()", "Expected --variable", 1)' '' -- "$tool" zss resolve 'var(x)'

finish
