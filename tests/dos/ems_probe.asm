; EMSPROBE.COM: whether an EMM puts the CPU in V86 mode. It prints the MSW's
; PE bit (1: protected or V86 mode while DOS runs) before and after using the
; EMM, then the status bytes (AH) of: 40h EMS status, 43h allocate one page,
; 44h map it, DE00h VCPI installation check (84h: function not supported).
;   nasm -f bin -o EMSPROBE.COM tests/dos/ems_probe.asm
; docs/dos/hardware.md has what DOSBox 0.74 with ems=true answered.
org 100h
  call report
  mov ah, 40h
  int 67h
  mov [status], ah
  mov ah, 43h
  mov bx, 1
  int 67h
  mov [handle], dx
  mov [alloc], ah
  mov ax, 4400h          ; logical page 0 to physical page 0
  xor bx, bx
  mov dx, [handle]
  int 67h
  mov [map], ah
  mov ax, 0DE00h
  int 67h
  mov [vcpi], ah
  call report
  mov si, status
  mov cx, 4
.next:
  lodsb
  call hex
  loop .next
  mov ah, 45h            ; free the page again
  mov dx, [handle]
  int 67h
  mov ax, 4C00h
  int 21h

report:
  smsw ax
  and al, 1
  add al, '0'
  mov [pe + 3], al
  mov dx, pe
  mov ah, 9
  int 21h
  ret

hex:                     ; AL as two hex digits and a line end
  push ax
  shr al, 4
  call digit
  pop ax
  and al, 0Fh
  call digit
  mov dx, eol
  mov ah, 9
  int 21h
  ret

digit:
  add al, '0'
  cmp al, '9'
  jbe .out
  add al, 7
.out:
  mov dl, al
  mov ah, 2
  int 21h
  ret

status db 0
alloc db 0
map db 0
vcpi db 0
handle dw 0
pe db 'PE x', 13, 10, '$'
eol db 13, 10, '$'
