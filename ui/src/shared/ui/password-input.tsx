import { Eye, EyeOff } from "lucide-react";
import { forwardRef, type InputHTMLAttributes } from "react";
import { cn } from "../../lib/cn";
import { isArabic, t } from "../../lib/i18n";
import { Input } from "./input";

type PasswordInputProps = Omit<InputHTMLAttributes<HTMLInputElement>, "type" | "dir"> & {
  shown: boolean;
  onToggleShown: () => void;
};

/**
 * A password field with its show/hide button at the end of the line as the page reads. A password
 * is always typed left to right, so the field's own start and end are not the page's: the button
 * and the room kept free for it are placed on the same physical side, chosen by the language.
 */
export const PasswordInput = forwardRef<HTMLInputElement, PasswordInputProps>(
  ({ shown, onToggleShown, className, ...props }, ref) => (
    <div className="relative">
      <Input
        ref={ref}
        type={shown ? "text" : "password"}
        dir="ltr"
        className={cn(isArabic() ? "pl-10" : "pr-10", className)}
        {...props}
      />
      <button
        type="button"
        onClick={onToggleShown}
        aria-label={shown ? t("إخفاء كلمة المرور") : t("إظهار كلمة المرور")}
        className={cn(
          "absolute top-1/2 -translate-y-1/2 rounded-md p-1.5 text-muted-foreground hover:text-foreground",
          isArabic() ? "left-2" : "right-2",
        )}
      >
        {shown ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
      </button>
    </div>
  ),
);
PasswordInput.displayName = "PasswordInput";
