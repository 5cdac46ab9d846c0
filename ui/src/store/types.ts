// The store's records as the back end writes them: products, sales and their lines.

export interface Product {
  id: string;
  name: string;
  category: string | null;
  price: number;
  costPrice: number;
  stockQuantity: number;
  minStockAlert: number;
  /** 1: taxed at the till; any other value is not. */
  taxApplicable: number;
  loyaltyPoints: number;
  barcode: string | null;
  /** 1 on sale, 0 archived; older rows may lack it, which counts as on sale. */
  active?: number;
  createdAt: number;
  /** Units sold in completed orders of the last 30 days. */
  sold30d: number;
}

export interface CartItem {
  productId: string;
  quantity: number;
}

export interface CheckoutRequest {
  memberId: string | null;
  customerName: string | null;
  items: CartItem[];
  discount: number;
  loyaltyPointsToUse: number;
  paymentMethod: string;
  note: string | null;
}

export interface OrderItemRow {
  productId: string;
  productName: string | null;
  quantity: number;
  unitPrice: number;
  unitCost: number;
}

export interface OrderRow {
  id: string;
  memberId: string | null;
  memberName: string | null;
  customerName: string | null;
  subtotal: number;
  taxAmount: number;
  /** The discount granted plus the money value of the points spent. */
  discountAmount: number;
  totalAmount: number;
  costTotal: number;
  loyaltyPointsEarned: number;
  loyaltyPointsSpent: number;
  paymentMethod: string;
  paymentStatus: string;
  note: string | null;
  userName: string | null;
  createdAt: number;
  refundedAt: number | null;
  items: OrderItemRow[];
}

/** The till's takings of one local day of the period. */
export interface SalesDay {
  /** "YYYY-MM-DD": the chart's key, so December comes before the January after it. */
  date: string;
  amount: number;
}

/** One product's sales over the period, at the prices and costs its lines were sold at. */
export interface ProductSales {
  productId: string;
  name: string;
  quantity: number;
  sales: number;
  cost: number;
  profit: number;
}

/**
 * `get_sales_figures`: the store's figures over the whole period, however many orders it holds
 * (the order list stops at the newest 5,000). Only completed orders are sales.
 */
export interface SalesFigures {
  /** Every order of the period, refunded ones included. */
  orders: number;
  invoices: number;
  refunded: number;
  refundedAmount: number;
  /** What the till took: after discounts and points, tax included. */
  totalSales: number;
  tax: number;
  /** Discounts granted plus the money value of the points spent. */
  discount: number;
  items: number;
  /** The goods at the prices they were sold for, before discounts and tax. */
  goodsSales: number;
  cost: number;
  /** Before tax: the goods' sales less discounts and points, less their cost. */
  profit: number;
  average: number;
  days: SalesDay[];
  products: ProductSales[];
}

/** One row of the stock ledger as `get_stock_movements` gives it. */
export interface StockMovementRow {
  id: number;
  productId: string;
  productName: string | null;
  change: number;
  reason: string;
  unitCost: number;
  note: string | null;
  refId: string | null;
  userName: string | null;
  createdAt: number;
}
