; HORIZON.EXE's real-mode loader: an MZ program that checks for a 386 in real
; mode, takes extended memory from XMS with A20 on, reads the 32-bit image
; that follows it in the program file into that memory, and enters protected
; mode with flat selectors based at the image. It stays resident as the
; real-mode half of the extender: the way back to real mode for BIOS and DOS
; calls, the real-mode entries of IRQ 0 and 1 that carry an interrupt that
; arrives in real mode on to its protected-mode handler, and the exit.
;
; The interrupt controller is remapped to 50h/58h while in protected mode
; (vectors 8-0Fh are CPU exceptions there) and set back to 08h/70h for every
; stretch in real mode.
;
; nasm -f bin -o stub.bin stub.asm

BITS 16
CPU 386

MASTER_PM   equ 50h
SLAVE_PM    equ 58h
SEL_CODE    equ 08h
SEL_DATA16  equ 28h
RM_LEVEL    equ 2048            ; real-mode stack per nesting level
RM_STACK    equ 8 * RM_LEVEL
XFER_BYTES  equ 32768
LOW_BYTES   equ 4096

; From the 16-bit protected-mode entries: real-mode limits in every segment
; register, then protection off (a far jump to the real-mode half follows).
%macro LEAVE_PROTECTED_MODE 0
        mov ax, SEL_DATA16
        mov ds, ax
        mov es, ax
        mov fs, ax
        mov gs, ax
        mov ss, ax
        mov eax, cr0
        and al, 0FEh
        mov cr0, eax
%endmacro

; Back to protected mode from real mode: the interrupt controller at the
; protected-mode vectors, the image's descriptor table, protection on (a far
; jump into the image follows).
%macro ENTER_PROTECTED_MODE 0
        mov cx, SLAVE_PM << 8 | MASTER_PM
        call pic_remap
        lidt [l_pm_idtr]
        mov eax, cr0
        or al, 1
        mov cr0, eax
%endmacro

; ---------------------------------------------------------------- MZ header
section header start=0
        db 'MZ'
        dw file_bytes % 512                 ; bytes in the last page
        dw (file_bytes + 511) / 512         ; pages
        dw 0                                ; relocations
        dw 2                                ; header paragraphs
        dw bss_paras                        ; minimum extra paragraphs
        dw bss_paras                        ; maximum
        dw 0                                ; ss (relative)
        dw rm_stack_top                     ; sp
        dw 0                                ; checksum
        dw start                            ; ip
        dw 0                                ; cs (relative)
        dw 1Ch                              ; relocation table
        dw 0                                ; overlay
        times 32 - ($ - $$) db 0

section code follows=header vstart=0
code_start:

; ------------------------------------------------- block shared with the image
align 4
link:
l_magic         dd 4C584851h
l_stub_seg      dw 0
l_psp_seg       dw 0
l_env_seg       dw 0
l_xms_handle    dw 0
l_image_base    dd 0
l_xms_bytes     dd 0
l_image_bytes   dd 0
l_xfer_linear   dd 0
l_xfer_bytes    dd XFER_BYTES
l_low_linear    dd 0
l_low_bytes     dd LOW_BYTES
l_orig_vec0     dd 0
l_orig_vec1     dd 0
l_hooked        db 0, 0
l_irq           db 0
l_dos_major     db 0
l_real_sssp     dd 0
l_eax           dd 0
l_ebx           dd 0
l_ecx           dd 0
l_edx           dd 0
l_esi           dd 0
l_edi           dd 0
l_ebp           dd 0
l_ds            dw 0
l_es            dw 0
l_flags         dw 0
l_call_mode     dw 0
l_target        dd 0
l_pm_idtr       dw 0
                dd 0
                dw 0
l_exit_code     dd 0
l_pic_masks     dd 0
l_real_call     dw rm_call_entry
l_real_irq_ret  dw rm_irq_return
l_real_exit     dw rm_exit_entry
                dw 0
l_pm_return     dd 0
l_pm_irq        dd 0
link_end:
%if link_end - link != 128
%error "link block size"
%endif

; ---------------------------------------------------------------- loader data
align 8
gdt:
        dq 0
        dw 0FFFFh, 0                        ; 08h code, base = image, 4 GB, 32-bit
        db 0, 9Ah, 0CFh, 0
        dw 0FFFFh, 0                        ; 10h data, base = image, 4 GB
        db 0, 92h, 0CFh, 0
        dw 0FFFFh, 0                        ; 18h data, base 0, 4 GB
        db 0, 92h, 0CFh, 0
        dw 0FFFFh, 0                        ; 20h code, base = loader, 64 KB, 16-bit
        db 0, 9Ah, 0, 0
        dw 0FFFFh, 0                        ; 28h data, base = loader, 64 KB
        db 0, 92h, 0, 0
        dw 7FFFh, 0                         ; 30h data, base = environment, 32 KB
        db 0, 92h, 0, 0
        dw 0FFFFh, 0                        ; 38h code, base 0, 4 GB, 32-bit
        db 0, 9Ah, 0CFh, 0
gdt_end:
gdtr    dw gdt_end - gdt - 1
        dd 0
rm_idtr dw 3FFh
        dd 0

xms_entry       dd 0
xms_kb          dw 0
xms_locked      db 0
file_handle     dw 0
rm_sp           dw rm_stack_top
pm_entry        dd 0                        ; far pointers into the image
                dw SEL_CODE
pm_return_far   dd 0
                dw SEL_CODE
pm_irq_far      dd 0
                dw SEL_CODE
rm_call_far     dw rm_call_real, 0          ; real-mode halves (segment patched)
rm_irq_far      dw rm_irq_real, 0
rm_exit_far     dw rm_exit_real, 0

xms_move:
xm_length       dd 0
xm_src_handle   dw 0
xm_src_offset   dw 0, 0                     ; offset, segment (handle 0: real-mode address)
xm_dst_handle   dw 0
xm_dst_offset   dd 0

image_left      dd 0
image_header    times 32 db 0               ; magic, entry, file bytes, memory bytes, stack, return, irq

program_path    times 128 db 0

msg_not386      db '    ', 0FEh, ' A 386 or better is required !', 13, 10, '$'
msg_v86         db '    ', 0FEh, ' The CPU runs in virtual 8086 mode (EMM386 or another memory manager is loaded): start without it !', 13, 10, '$'
msg_nomem       db '    ', 0FEh, ' Out of memory (16MB RAM required) !', 13, 10, '$'
msg_noa20       db '    ', 0FEh, ' The A20 line cannot be enabled !', 13, 10, '$'
msg_noimage     db '    ', 0FEh, ' The program file cannot be read (damaged or renamed while running) !', 13, 10, '$'

; ---------------------------------------------------------------- start
start:
        mov ax, cs
        mov ds, ax
        mov [l_psp_seg], es
        mov [l_stub_seg], ax
        mov bx, [es:2Ch]
        mov [l_env_seg], bx
        cld

        ; An 8086 keeps flags bits 12-15 set, a 286 in real mode keeps them clear.
        pushf
        pop cx
        mov ax, cx
        and ax, 0FFFh
        push ax
        popf
        pushf
        pop ax
        and ax, 0F000h
        cmp ax, 0F000h
        je .not386
        mov ax, cx
        or ax, 7000h
        push ax
        popf
        pushf
        pop ax
        push cx
        popf
        test ax, 7000h
        jz .not386

        smsw ax                             ; PE set while DOS runs: virtual 8086 mode
        test al, 1
        jnz .v86

        mov ah, 30h
        int 21h
        mov [l_dos_major], al

        ; Extended memory: the largest free XMS block, locked for its address.
        mov ax, 4300h
        int 2Fh
        cmp al, 80h
        jne .nomem
        push es
        mov ax, 4310h
        int 2Fh
        mov [xms_entry], bx
        mov [xms_entry + 2], es
        pop es
        mov ah, 03h                         ; global enable A20
        call far [xms_entry]
        cmp ax, 1
        jne .noa20
        mov ah, 08h
        call far [xms_entry]
        test ax, ax
        jz .nomem
        mov [xms_kb], ax
        mov dx, ax
        mov ah, 09h
        call far [xms_entry]
        cmp ax, 1
        jne .nomem
        mov [l_xms_handle], dx
        mov ah, 0Ch
        call far [xms_entry]
        cmp ax, 1
        jne .nomem_free
        mov byte [xms_locked], 1
        mov [l_image_base], bx
        mov [l_image_base + 2], dx
        movzx eax, word [xms_kb]
        shl eax, 10
        mov [l_xms_bytes], eax

        ; Linear addresses of the loader's own buffers.
        movzx eax, word [l_stub_seg]
        shl eax, 4
        lea edx, [eax + xfer_buffer]
        mov [l_xfer_linear], edx
        lea edx, [eax + low_buffer]
        mov [l_low_linear], edx

        call load_image
        jc .noimage

        ; Descriptor bases.
        mov eax, [l_image_base]
        mov di, gdt + 08h
        call set_base
        mov di, gdt + 10h
        call set_base
        movzx eax, word [l_stub_seg]
        shl eax, 4
        mov di, gdt + 20h
        call set_base
        mov di, gdt + 28h
        call set_base
        add eax, gdt
        mov [gdtr + 2], eax
        movzx eax, word [l_env_seg]
        shl eax, 4
        mov di, gdt + 30h
        call set_base

        mov ax, [l_stub_seg]
        mov [rm_call_far + 2], ax
        mov [rm_irq_far + 2], ax
        mov [rm_exit_far + 2], ax

        ; Ctrl+C and critical errors must not end the program behind the
        ; extender's back (DOS restores both vectors at exit).
        mov ax, 2523h
        mov dx, ctrl_c
        int 21h
        mov ax, 2524h
        mov dx, critical_error
        int 21h

        cli
        in al, 21h
        mov [l_pic_masks], al
        in al, 0A1h
        mov [l_pic_masks + 1], al
        push es
        xor ax, ax
        mov es, ax
        mov eax, [es:8 * 4]
        mov [l_orig_vec0], eax
        mov eax, [es:9 * 4]
        mov [l_orig_vec1], eax
        mov word [es:8 * 4], irq0_real
        mov [es:8 * 4 + 2], cs
        mov word [es:9 * 4], irq1_real
        mov [es:9 * 4 + 2], cs
        pop es

        lgdt [gdtr]
        mov cx, SLAVE_PM << 8 | MASTER_PM
        call pic_remap
        movzx ebx, word [l_stub_seg]        ; the image finds the link block from ebx
        shl ebx, 4
        add ebx, link
        mov eax, cr0
        or al, 1
        mov cr0, eax
        jmp far dword [cs:pm_entry]

.not386:
        mov dx, msg_not386
        jmp fail
.v86:
        mov dx, msg_v86
        jmp fail
.noa20:
        mov dx, msg_noa20
        jmp fail
.nomem_free:
        mov dx, [l_xms_handle]
        mov ah, 0Ah
        call far [xms_entry]
.nomem:
        mov dx, msg_nomem
        mov al, 0                           ; the demo's own out-of-memory line and code
        jmp fail_code
.noimage:
        call xms_release
        mov dx, msg_noimage
fail:
        mov al, 1
fail_code:
        push ax
        mov ah, 09h
        int 21h
        pop ax
        mov ah, 4Ch
        int 21h

; eax = base, di = descriptor
set_base:
        push eax
        mov [di + 2], ax
        shr eax, 16
        mov [di + 4], al
        mov [di + 7], ah
        pop eax
        ret

; Interrupt controller bases: cl master, ch slave. The masks are kept.
pic_remap:
        in al, 21h
        mov bl, al
        in al, 0A1h
        mov bh, al
        mov al, 11h
        out 20h, al
        out 0A0h, al
        mov al, cl
        out 21h, al
        mov al, ch
        out 0A1h, al
        mov al, 4
        out 21h, al
        mov al, 2
        out 0A1h, al
        mov al, 1
        out 21h, al
        out 0A1h, al
        mov al, bl
        out 21h, al
        mov al, bh
        out 0A1h, al
        ret

xms_release:
        cmp word [l_xms_handle], 0
        je .done
        mov dx, [l_xms_handle]
        cmp byte [xms_locked], 0
        je .free
        mov ah, 0Dh
        call far [xms_entry]
.free:
        mov dx, [l_xms_handle]
        mov ah, 0Ah
        call far [xms_entry]
        mov word [l_xms_handle], 0
.done:
        ret

; The program's path follows the environment's strings (DOS 3 and later).
; Reads the 32-bit image that follows the loader in that file into the
; extended-memory block. Carry set on failure.
load_image:
        cmp byte [l_dos_major], 3
        jb .fail
        push ds
        mov ds, [l_env_seg]
        xor si, si
.skip:  cmp byte [si], 0
        je .end
.str:   lodsb
        test al, al
        jnz .str
        jmp .skip
.end:   add si, 3                           ; the empty string, the count word
        mov ax, cs
        mov es, ax
        mov di, program_path
        mov cx, 127
.copy:  lodsb
        stosb
        test al, al
        loopnz .copy
        mov byte [es:di], 0
        pop ds

        mov ax, 3D00h
        mov dx, program_path
        int 21h
        jc .fail
        mov [file_handle], ax
        mov bx, ax
        mov ax, 4200h
        mov cx, file_bytes >> 16
        mov dx, file_bytes & 0FFFFh
        int 21h
        jc .close_fail
        mov ah, 3Fh
        mov bx, [file_handle]
        mov cx, 32
        mov dx, image_header
        int 21h
        jc .close_fail
        cmp ax, 32
        jne .close_fail
        cmp dword [image_header], 49584851h ; "QHXI"
        jne .close_fail
        mov eax, [image_header + 12]
        cmp eax, [l_xms_bytes]
        ja .too_big
        mov [l_image_bytes], eax
        mov eax, [image_header + 20]
        mov [pm_return_far], eax
        mov [l_pm_return], eax
        mov eax, [image_header + 24]
        mov [pm_irq_far], eax
        mov [l_pm_irq], eax
        mov eax, [image_header + 4]
        mov [pm_entry], eax

        mov ax, 4200h                       ; back to the image's start
        mov bx, [file_handle]
        mov cx, file_bytes >> 16
        mov dx, file_bytes & 0FFFFh
        int 21h
        jc .close_fail
        mov eax, [image_header + 8]
        mov [image_left], eax
        mov dword [xm_dst_offset], 0
        mov ax, [l_xms_handle]
        mov [xm_dst_handle], ax
        mov word [xm_src_handle], 0
        mov word [xm_src_offset], xfer_buffer
        mov [xm_src_offset + 2], cs
.chunk: mov ecx, [image_left]
        test ecx, ecx
        jz .done
        cmp ecx, XFER_BYTES
        jbe .read
        mov ecx, XFER_BYTES
.read:  mov ah, 3Fh
        mov bx, [file_handle]
        mov dx, xfer_buffer
        push cx
        int 21h
        pop cx
        jc .close_fail
        cmp ax, cx
        jne .close_fail
        movzx ecx, cx
        sub [image_left], ecx
        inc ecx                             ; XMS moves even lengths
        and cl, 0FEh
        mov [xm_length], ecx
        mov si, xms_move
        mov ah, 0Bh
        call far [xms_entry]
        cmp ax, 1
        jne .close_fail
        movzx eax, word [xm_length]
        add [xm_dst_offset], eax
        jmp .chunk
.done:  mov ah, 3Eh
        mov bx, [file_handle]
        int 21h
        clc
        ret
.too_big:
        mov ah, 3Eh
        mov bx, [file_handle]
        int 21h
        call xms_release
        mov dx, msg_nomem
        mov al, 0
        jmp fail_code
.close_fail:
        mov ah, 3Eh
        mov bx, [file_handle]
        int 21h
.fail:  stc
        ret

ctrl_c:
        iret
critical_error:
        mov al, 3                           ; fail the call
        iret

; ------------------------------------------- real-mode entries of IRQ 0 and 1
; While no protected-mode handler owns the IRQ, the previous handler runs as
; before. Otherwise: to protected mode, the handler, and back.
irq0_real:
        cmp byte [cs:l_hooked], 0
        jne .pm
        jmp far [cs:l_orig_vec0]
.pm:    mov byte [cs:l_irq], 0
        jmp irq_to_pm
irq1_real:
        cmp byte [cs:l_hooked + 1], 0
        jne .pm
        jmp far [cs:l_orig_vec1]
.pm:    mov byte [cs:l_irq], 1
irq_to_pm:
        pushad
        push ds
        push es
        push fs
        push gs
        mov [cs:l_real_sssp], sp
        mov [cs:l_real_sssp + 2], ss
        mov ax, cs
        mov ds, ax
        ENTER_PROTECTED_MODE
        jmp far dword [cs:pm_irq_far]

; Entered from protected mode (selector 20h) once the handler has run.
rm_irq_return:
        LEAVE_PROTECTED_MODE
        jmp far [cs:rm_irq_far]
rm_irq_real:
        mov ax, cs
        mov ds, ax
        lidt [rm_idtr]
        mov cx, 7008h
        call pic_remap
        mov ss, [l_real_sssp + 2]
        mov sp, [l_real_sssp]
        pop gs
        pop fs
        pop es
        pop ds
        popad
        iret

; ---------------------------------------------- real-mode calls from the image
; Entered from protected mode (selector 20h) with interrupts off and the call
; described in the link block. Each nesting level has its own stretch of the
; loader's stack, so a call made by a handler of an interrupt that came in
; during another call does not overwrite it.
rm_call_entry:
        LEAVE_PROTECTED_MODE
        jmp far [cs:rm_call_far]
rm_call_real:
        mov ax, cs
        mov ds, ax
        mov ss, ax
        mov sp, [rm_sp]
        sub word [rm_sp], RM_LEVEL
        lidt [rm_idtr]
        mov cx, 7008h
        call pic_remap
        cmp word [l_call_mode], 0
        jne .far
        push word [l_flags]                 ; the frame an interrupt handler returns through
.far:   push cs
        push word rm_call_back
        push word [l_target + 2]
        push word [l_target]
        mov eax, [l_eax]
        mov ebx, [l_ebx]
        mov ecx, [l_ecx]
        mov edx, [l_edx]
        mov esi, [l_esi]
        mov edi, [l_edi]
        mov ebp, [l_ebp]
        mov es, [l_es]
        mov ds, [l_ds]
        retf
rm_call_back:
        pushf
        cli
        mov [cs:l_eax], eax
        mov [cs:l_ebx], ebx
        mov [cs:l_ecx], ecx
        mov [cs:l_edx], edx
        mov [cs:l_esi], esi
        mov [cs:l_edi], edi
        mov [cs:l_ebp], ebp
        mov [cs:l_ds], ds
        mov [cs:l_es], es
        pop word [cs:l_flags]
        mov ax, cs
        mov ds, ax
        add word [rm_sp], RM_LEVEL
        ENTER_PROTECTED_MODE
        jmp far dword [cs:pm_return_far]

; ---------------------------------------------------------------- exit
; Entered from protected mode (selector 20h) after the image has restored the
; timer, the keyboard and the video mode: interrupt controller, vectors and
; memory go back, and DOS ends the program with l_exit_code.
rm_exit_entry:
        LEAVE_PROTECTED_MODE
        jmp far [cs:rm_exit_far]
rm_exit_real:
        mov ax, cs
        mov ds, ax
        mov es, ax
        mov ss, ax
        mov sp, rm_stack_top
        lidt [rm_idtr]
        mov cx, 7008h
        call pic_remap
        mov al, [l_pic_masks]
        out 21h, al
        mov al, [l_pic_masks + 1]
        out 0A1h, al
        push es
        xor ax, ax
        mov es, ax
        mov eax, [l_orig_vec0]
        mov [es:8 * 4], eax
        mov eax, [l_orig_vec1]
        mov [es:9 * 4], eax
        pop es
        sti
        call xms_release
        mov al, [l_exit_code]
        mov ah, 4Ch
        int 21h

code_end:
align 16, db 0
code_bytes equ $ - code_start
file_bytes equ 32 + code_bytes

; ---------------------------------------------------------------- memory after the file
absolute code_bytes
rm_stack        resb RM_STACK
rm_stack_top:
xfer_buffer     resb XFER_BYTES
low_buffer      resb LOW_BYTES
bss_end:
bss_paras equ (bss_end - code_bytes + 15) / 16
