" Vim syntax file for the linejit language (.src files).
if exists('b:current_syntax')
  finish
endif

" Names take $ # ` ' ? @ as characters, so keywords match only as whole names.
setlocal iskeyword=@,48-57,_,$,#,`,',?,@-@

syntax keyword linejitStatement while do break continue if else goto for switch case default return asm
syntax keyword linejitType int double void
syntax keyword linejitBuiltin openWin rgb setPix leapFlushAll wait printi printf printc prints
syntax keyword linejitBuiltin sqrt sin cos atan2 exp log pow floor fabs abs
syntax keyword linejitBuiltin readi readd eof argc argi argd clock
syntax match linejitRegister /\$[if]0[0-5]\>/
syntax match linejitNumber /\<\d\([eE][-+]\|[0-9A-Za-z_.]\)*/
syntax match linejitMacro /\<[^ \t\r\n(){}\[\],;]\+\ze\s\+:==/
syntax match linejitLabel /\<[^ \t\r\n(){}\[\],;]\+\ze\s*::\([^=]\|$\)/
syntax region linejitString start=/"/ skip=/\\./ end=/"/ oneline
syntax match linejitComment "//.*$" contains=@Spell
syntax region linejitComment start="/\*" end="\*/" contains=@Spell

highlight default link linejitStatement Statement
highlight default link linejitType Type
highlight default link linejitBuiltin Function
highlight default link linejitRegister Identifier
highlight default link linejitNumber Number
highlight default link linejitMacro Macro
highlight default link linejitLabel Label
highlight default link linejitString String
highlight default link linejitComment Comment

let b:current_syntax = 'linejit'
